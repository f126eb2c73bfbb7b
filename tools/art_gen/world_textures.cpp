// The level's wall, floor, ceiling and detail textures, and the WAD2 archive that carries them
// with the game palette (assets/maps/start.wad).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "generators.h"
#include "palette.h"
#include "pixel_font.h"
#include "rng.h"
#include "world_texture.h"

namespace art {

// The noise value n is centred on 0.5 and scaled so that n = 0 gives base - spread and n = 1 gives
// base + spread; for example base 6, spread 2, n = 0.9 gives (0.4 * 4) = 1.6, rounded to 2, so
// shade 8. Only the width is passed as the tiling period, so tiling assumes a square image.
void noise_fill(Image& im, Ramp r, int base, int spread, std::uint32_t seed) {
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const float n = tile_noise(x, y, im.width(), seed);
            im.set(x, y, ramp(r, base + static_cast<int>(std::lround((n - 0.5f) * 2.0f * spread))));
        }
}

namespace {

// Eight courses of bricks, each 8 pixels high with four 16-pixel bricks, on a brown noise base
// with grey mortar.
Image bricks() {
    Image im(64, 64);
    noise_fill(im, kBrown, 6, 2, 1);
    Rng rng(2);
    for (int row = 0; row < 8; ++row) {
        const int y = row * 8;
        // Odd courses start 8 pixels later, so joints alternate from course to course.
        const int shift = (row % 2) * 8;
        for (int x = 0; x < 64; ++x) im.set(x, y, ramp(kGrey, 3));             // mortar
        for (int b = 0; b < 4; ++b) {
            // The modulo wraps the last brick of a shifted course across the right edge, so the
            // texture still tiles.
            const int x = (b * 16 + shift) % 64;
            for (int j = y; j < y + 8; ++j) im.set(x, j, ramp(kGrey, 3));
            // Each brick's tone scales its pixels by 1 + 0.08 * tone, for example tone -1 gives
            // 0.92; the fixed seed keeps the same pattern on every run.
            const int tone = rng.below(3) - 1;
            // The interior starts one pixel past the mortar row and column so the mortar keeps its
            // colour.
            for (int j = y + 1; j < y + 8; ++j)
                for (int i = x + 1; i < x + 16; ++i) {
                    const Rgba c = im.get(i % 64, j);
                    im.set(i % 64, j, shade(c, 1.0f + tone * 0.08f));
                }
            // The highlight stops at x + 14, so the last pixel before the next brick's mortar
            // stays unlit.
            for (int i = x + 1; i < x + 15; ++i) im.set(i % 64, y + 1, ramp(kBrown, 9));  // top edge light
        }
    }
    return im;
}

// Dark seam rows 0 and 31 each have a lit row under them, making two 32-pixel plates; column 0 and
// column 1 do the same vertically.
Image metal_wall() {
    Image im(64, 64);
    noise_fill(im, kSteel, 6, 1, 3);
    for (int i = 0; i < 64; ++i) {
        im.set(i, 0, ramp(kSteel, 3));
        im.set(i, 31, ramp(kSteel, 3));
        im.set(i, 1, ramp(kSteel, 9));
        im.set(i, 32, ramp(kSteel, 9));
        im.set(0, i, ramp(kSteel, 3));
        im.set(1, i, ramp(kSteel, 9));
    }
    // Each rivet is a bright pixel with a dark pixel diagonally below and to the right, at four
    // heights in two columns.
    for (int y : {4, 27, 36, 59})
        for (int x : {4, 58}) {
            im.set(x, y, ramp(kSteel, 12));
            im.set(x + 1, y + 1, ramp(kSteel, 2));
        }
    return im;
}

// A dark line at 0 and 32 on both axes with a lighter line just after splits the texture into four
// 32-pixel tiles.
Image floor_tiles() {
    Image im(64, 64);
    noise_fill(im, kGrey, 6, 1, 4);
    for (int i = 0; i < 64; ++i)
        for (int k : {0, 32}) {
            im.set(i, k, ramp(kGrey, 3));
            im.set(k, i, ramp(kGrey, 3));
            im.set(i, k + 1, ramp(kGrey, 8));
            im.set(k + 1, i, ramp(kGrey, 8));
        }
    return im;
}

Image grate() {
    Image im(64, 64, ramp(kGrey, 1));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Vertical bars are 2 pixels wide every 8, horizontal bars 3 pixels high every 16; the
            // first pixel of each bar is lit (shade 9) and the rest shade 6.
            const bool bar = (x % 8) < 2 || (y % 16) < 3;
            if (bar) im.set(x, y, ramp(kSteel, (x % 8) == 0 || (y % 16) == 0 ? 9 : 6));
        }
    return im;
}

Image ceiling() {
    Image im(64, 64);
    noise_fill(im, kSteel, 3, 1, 5);
    for (int i = 0; i < 64; ++i) {
        // A dark top row and left column form the seam between neighbouring panels once the
        // texture repeats.
        im.set(i, 0, ramp(kSteel, 1));
        im.set(0, i, ramp(kSteel, 1));
    }
    im.bevel_rect(24, 24, 16, 16, ramp(kSteel, 4), 1, true);  // vent
    // Slots fall at y = 27, 30, 33 and 36, each 12 pixels wide inside the 16-pixel vent.
    for (int y = 27; y < 38; y += 3) im.fill_rect(26, y, 12, 1, ramp(kGrey, 1));
    return im;
}

Image hazard_trim() {
    Image im(64, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) im.set(x, y, ((x + y) / 8) % 2 == 0 ? ramp(kYellow, 10) : ramp(kGrey, 2));
    for (int x = 0; x < 64; ++x) {
        im.set(x, 0, ramp(kGrey, 9));
        im.set(x, 15, ramp(kGrey, 1));
    }
    return im;
}

Image light_panel() {
    Image im(32, 32, ramp(kSteel, 3));
    im.bevel_rect(2, 2, 28, 28, ramp(kSteel, 5), 2, false);
    im.fill_rect(6, 6, 20, 20, ramp(kGlow, 12));
    im.fill_rect(8, 8, 16, 16, ramp(kGlow, 15));
    return im;
}

// A bevelled olive border 4 pixels wide, two 3-pixel diagonals forming an X, and a label centred
// near the bottom.
Image crate() {
    Image im(64, 64);
    noise_fill(im, kOlive, 6, 1, 6);
    im.bevel_rect(0, 0, 64, 64, ramp(kOlive, 6), 4, false);
    im.line(4, 4, 59, 59, ramp(kOlive, 4), 3);
    im.line(59, 4, 4, 59, ramp(kOlive, 4), 3);
    TextStyle s;
    s.colour = ramp(kYellow, 11);
    draw_text_centred(im, 32, 52, "V-07", s);
    return im;
}

Image tech_panel() {
    Image im(64, 64, ramp(kSteel, 4));
    im.bevel_rect(2, 2, 60, 60, ramp(kSteel, 5), 2, false);
    im.fill_rect(8, 8, 48, 22, ramp(kGrey, 1));   // screen
    Rng rng(7);
    // Six screen lines at y = 10 to 25, each 8 plus rng.below(36) pixels long; the fixed seed
    // makes the lengths repeat between runs.
    for (int y = 10; y < 28; y += 3) {
        const int w = 8 + rng.below(36);
        im.fill_rect(10, y, w, 1, ramp(kGreen, 10));
    }
    const Ramp leds[4] = {kRed, kYellow, kGreen, kBlue};
    // Four lamps 12 pixels apart, each with a brighter top-left pixel.
    for (int i = 0; i < 4; ++i) {
        im.fill_rect(10 + i * 12, 38, 6, 4, ramp(leds[i], 12));
        im.set(10 + i * 12, 38, ramp(leds[i], 15));
    }
    for (int y = 48; y < 58; y += 2) im.fill_rect(10, y, 44, 1, ramp(kSteel, 2));
    return im;
}

Image step_edge() {
    Image im(64, 16);
    noise_fill(im, kSteel, 5, 1, 8);
    for (int x = 0; x < 64; ++x) {
        im.set(x, 0, ramp(kYellow, 11));
        im.set(x, 1, ramp(kYellow, 11));
        im.set(x, 2, ramp(kYellow, 6));
        im.set(x, 15, ramp(kSteel, 2));
    }
    return im;
}

// The order here is the order of the archive's entries, after the palette.
std::vector<WorldTexture> world_textures() {
    std::vector<WorldTexture> t;
    t.push_back({"wall_brick", bricks()});
    t.push_back({"wall_metal", metal_wall()});
    t.push_back({"floor_tile", floor_tiles()});
    t.push_back({"floor_grate", grate()});
    t.push_back({"ceil_panel", ceiling()});
    t.push_back({"trim_hazard", hazard_trim()});
    t.push_back({"light_panel", light_panel()});
    t.push_back({"crate", crate()});
    t.push_back({"tech_panel", tech_panel()});
    t.push_back({"step_edge", step_edge()});
    for (auto& special : special_textures()) t.push_back(std::move(special));
    // Quantising after the special textures are appended brings them onto the palette too.
    for (auto& w : t) quantise(w.image);
    return t;
}

// Box-filtered half-size mip level, snapped back to the palette.
Image half(const Image& src) {
    // With sizes that are multiples of 16, each of the three halvings divides exactly, so every
    // 2x2 block lies inside the source.
    Image out(std::max(1, src.width() / 2), std::max(1, src.height() / 2));
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const Rgba c = src.get(x * 2 + i, y * 2 + j);
                    r += c.r;
                    g += c.g;
                    b += c.b;
                }
            // Integer division truncates, for example red 10, 11, 11, 11 sums to 43 and gives 10;
            // alpha is not carried over.
            out.set(x, y, rgb(r / 4, g / 4, b / 4));
        }
    quantise(out);
    return out;
}

// Little-endian: 0x12345678 is written as 78 56 34 12.
void put_u32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void put_name(std::vector<std::uint8_t>& v, std::size_t at, const std::string& name) {
    // Exactly 16 bytes, zero-padded; a name of at most 15 characters always ends with a zero byte.
    for (std::size_t i = 0; i < 16; ++i) v[at + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0;
}

// Header of 40 bytes: name, width at 16, height at 20 and four mip offsets at 24, each counted
// from the start of this entry.
std::vector<std::uint8_t> miptex(const WorldTexture& t) {
    std::vector<std::uint8_t> out(40, 0);
    put_name(out, 0, t.name);
    put_u32(out, 16, static_cast<std::uint32_t>(t.image.width()));
    put_u32(out, 20, static_cast<std::uint32_t>(t.image.height()));
    Image level = t.image;
    for (int m = 0; m < 4; ++m) {
        // For a 64x64 texture the offsets are 40, 4136, 5160 and 5416, and the entry ends at 5480.
        put_u32(out, 24 + 4 * m, static_cast<std::uint32_t>(out.size()));
        // One palette index byte per pixel.
        for (const Rgba& c : level.pixels()) out.push_back(nearest_index(c));
        level = half(level);
    }
    return out;
}

// Layout: a 12-byte header, then each entry's data padded to a multiple of 4, then a directory of
// 32-byte records.
std::vector<std::uint8_t> wad2(const std::vector<WorldTexture>& textures) {
    struct Entry {
        std::string name;
        std::uint8_t type;
        std::vector<std::uint8_t> data;
    };
    std::vector<Entry> entries;
    std::vector<std::uint8_t> palette;
    for (const Rgba& c : game_palette()) palette.insert(palette.end(), {c.r, c.g, c.b});
    // The palette comes first so that every texture after it is read with it.
    entries.push_back({"palette", 0x40, palette});
    for (const auto& t : textures) entries.push_back({t.name, 0x44, miptex(t)});

    // The header is reserved now and filled at the end, once the directory offset and count are
    // known.
    std::vector<std::uint8_t> out(12, 0);
    std::vector<std::uint32_t> offsets;
    for (const auto& e : entries) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), e.data.begin(), e.data.end());
        while (out.size() % 4 != 0) out.push_back(0);
    }
    const std::size_t dir = out.size();
    out.resize(dir + 32 * entries.size(), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t at = dir + 32 * i;
        put_u32(out, at, offsets[i]);
        put_u32(out, at + 4, static_cast<std::uint32_t>(entries[i].data.size()));
        // The size is written twice, stored and full, equal because byte 13 marks the entry as not
        // compressed.
        put_u32(out, at + 8, static_cast<std::uint32_t>(entries[i].data.size()));
        out[at + 12] = entries[i].type;
        out[at + 13] = 0;
        put_name(out, at + 16, entries[i].name);
    }
    std::memcpy(out.data(), "WAD2", 4);
    put_u32(out, 4, static_cast<std::uint32_t>(entries.size()));
    put_u32(out, 8, static_cast<std::uint32_t>(dir));
    return out;
}

}  // namespace

void generate_wad(Output& out) {
    const auto textures = world_textures();
    // Every texture also gets a preview image under its own name.
    for (const auto& t : textures) out.preview("wad/" + t.name, t.image);
    out.bytes("maps/start.wad", wad2(textures));
    // The editor reads WAD2 textures with this palette (the same 768 bytes as the archive's entry).
    std::vector<std::uint8_t> palette;
    for (const Rgba& c : game_palette()) palette.insert(palette.end(), {c.r, c.g, c.b});
    out.bytes("gfx/palette.lmp", palette);
}

}  // namespace art
