// The in-game font: one picture per printable character, which the engine lays out
// into words at run time, a box for characters the font lacks, and a dark strip that
// text can stand on.
#include <cstdio>
#include <string>

#include "generators.h"
#include "palette.h"
#include "pixel_font.h"

namespace art {

namespace {

// A 6 x 8 cell: the 5 x 7 glyph at the top-left, its shadow one pixel down-right.
constexpr int kCellWidth = kGlyphWidth + 1;
constexpr int kCellHeight = kGlyphHeight + 1;

// Every column of the glyph as drawn (narrow glyphs are not shifted: the engine
// places characters on a fixed grid).
Image glyph_cell(char c) {
    Image im(kCellWidth, kCellHeight);
    for (int pass = 0; pass < 2; ++pass) {
        const int offset = pass == 0 ? 1 : 0;
        for (int row = 0; row < kGlyphHeight; ++row)
            for (int col = 0; col < kGlyphWidth; ++col) {
                if (!glyph_pixel(c, col, row)) continue;
                const Rgba colour = pass == 0 ? ramp(kGrey, 0)
                                              : mix(ramp(kGrey, 15), ramp(kSteel, 11),
                                                    row / static_cast<float>(kGlyphHeight - 1));
                im.set(col + offset, row + offset, colour);
            }
    }
    return im;
}

Image text_backing() {
    // Nearly opaque: bright lights behind it must not eat into the glyphs.
    Rgba c = ramp(kSteel, 1);
    c.a = 232;
    return Image(8, 8, c);
}

}  // namespace

void generate_font(Output& out) {
    for (char c = '!'; c <= '~'; ++c) {
        char name[64];
        std::snprintf(name, sizeof(name), "textures/ui/font/glyph_%02x.png", static_cast<unsigned>(c));
        out.png(name, glyph_cell(c), true);
    }
    // glyph_pixel draws a box for a character it has no glyph for.
    out.png("textures/ui/font/glyph_unknown.png", glyph_cell('\x7f'), true);
    out.png("textures/ui/text_backing.png", text_backing(), true);
}

}  // namespace art
