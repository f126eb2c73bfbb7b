#pragma once
// The game's own 5 x 7 pixel font, drawn in code.
#include <string>

#include "image.h"

namespace art {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

struct TextStyle {
    int scale = 1;            // each font pixel becomes scale x scale pixels
    int spacing = 1;          // font pixels between glyphs
    Rgba colour{255, 255, 255, 255};
    Rgba shadow{0, 0, 0, 0};  // drawn one image pixel down-right when opaque
    bool blocky = false;      // bevel every font pixel (titles)
    Rgba lower{0, 0, 0, 0};   // when opaque, colour blends to this towards the glyph bottom
};

// True where the glyph of c has a pixel at (col, row); unknown characters draw as a box.
bool glyph_pixel(char c, int col, int row);
int glyph_advance(char c);    // in font pixels, without spacing
int text_width(const std::string& text, const TextStyle& style);
int text_height(const TextStyle& style);
void draw_text(Image& image, int x, int y, const std::string& text, const TextStyle& style);
void draw_text_centred(Image& image, int centre_x, int y, const std::string& text, const TextStyle& style);

}  // namespace art
