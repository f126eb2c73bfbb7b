#pragma once
// Words on the screen in the game's pixel font: one image per character, laid out
// in lines that wrap to a width and stop after a number of lines.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "kel/resources/resource.h"

namespace kel {

class World;

// Font metrics in font pixels. Every glyph picture is a 6 x 8 cell: a 5 x 7 glyph
// with its shadow one pixel down and right. Characters advance by a cell, lines by
// a cell and one empty row.
inline constexpr std::int32_t kGlyphCellWidth = 6;
inline constexpr std::int32_t kGlyphCellHeight = 8;
inline constexpr std::int32_t kTextLineHeight = 9;

// The font draws printable ASCII; a space draws nothing, and anything else (control
// characters, every character beyond ASCII) draws as a box.
inline constexpr char kFirstGlyph = '!';
inline constexpr char kLastGlyph = '~';
inline constexpr std::size_t kGlyphCount = std::size_t(kLastGlyph - kFirstGlyph + 1);
// Stands in for a character the font does not have, in wrapped lines.
inline constexpr char kUnknownGlyph = '\x7f';

// Glyph pictures, entry c - kFirstGlyph for the character c, loaded at start-up.
extern std::array<ResourceHandle, kGlyphCount> g_glyph_textures;
extern ResourceHandle g_unknown_glyph_texture;

// Where text goes and how much of it fits. Sizes in UI units (see ui_rect).
struct TextBox {
    std::int32_t width = 0;      // lines wrap to this width
    std::int32_t max_lines = 1;  // further lines are dropped
    std::int32_t scale = 2;      // UI units per font pixel; 2 is one pixel of the internal picture
    std::int32_t layer = 0;
};

// The text with every character the font lacks replaced by kUnknownGlyph (one per
// UTF-8 sequence); tabs become spaces and line feeds stay.
std::string font_characters(const std::string& text);

// Lines of `text` (as font_characters gives it) at most `columns` characters long:
// broken at spaces where a word fits, inside a word longer than a line where it
// must, and at every line feed. Beyond `max_lines` the last kept line ends in "...".
std::vector<std::string> wrap_text(const std::string& text, std::int32_t columns, std::int32_t max_lines);

// One image per visible character of the wrapped text, top-left corner in NDC; every
// image gets the same entity name. Returns the number of lines shown. Characters the
// font lacks are drawn as boxes, with a warning; a box too narrow for one character
// or a line count below one is an error and shows nothing.
std::int32_t create_text(World& world, const std::string& name, glm::vec2 top_left, const std::string& text,
                         const TextBox& box);

// Loads the glyph pictures "assets/textures/ui/font/glyph_<hex code>.png" and
// "assets/textures/ui/font/glyph_unknown.png".
void load_font_textures(World& world);

}  // namespace kel
