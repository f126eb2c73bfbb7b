/*
 * Turns strings into UI entities drawn with a bitmap font. font_characters maps the text to
 * characters the font can draw, wrap_text breaks it into a bounded number of lines of a given
 * width, and create_text places one UI entity for each character that is not a space. Glyph
 * textures live in a global table filled by load_font_textures and indexed by character minus
 * kFirstGlyph, with a separate texture for unknown characters. Positions step by the glyph cell
 * size times the box scale, in internal-resolution units.
 */
#include "kel/ui/ui_text.h"

#include <cstdio>

#include "kel/core/log.h"
#include "kel/ecs/entity_util.h"
#include "kel/graphics/renderer.h"
#include "kel/ui/ui_components.h"
#include "kel/world/world.h"

namespace kel {

std::array<ResourceHandle, kGlyphCount> g_glyph_textures{};
ResourceHandle g_unknown_glyph_texture;

namespace {

constexpr const char* kEllipsis = "...";

bool has_glyph(char c) { return c >= kFirstGlyph && c <= kLastGlyph; }

bool is_utf8_continuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

ResourceHandle glyph_texture(char c) {
    // Characters outside the glyph range use the unknown-glyph texture.
    return has_glyph(c) ? g_glyph_textures[std::size_t(c - kFirstGlyph)] : g_unknown_glyph_texture;
}

// Appends `word` to the lines, filling the current line first when it fits there and
// cutting the word into line-long pieces when it is longer than a line.
void place_word(std::vector<std::string>& lines, std::string word, std::size_t columns) {
    std::string& line = lines.back();
    // A word joins the current line when the line, one space and the word fit; e.g. with 10
    // columns, line "abc" and word "defgh" need 3 + 1 + 5 = 9.
    if (!line.empty() && line.size() + 1 + word.size() <= columns) {
        line += ' ' + word;
        return;
    }
    if (!line.empty()) lines.emplace_back();
    // With 4 columns the word "abcdefghij" becomes the lines "abcd", "efgh" and "ij".
    while (word.size() > columns) {
        lines.back() = word.substr(0, columns);
        word.erase(0, columns);
        lines.emplace_back();
    }
    lines.back() = word;
}

// One paragraph (no line feeds) wrapped at its spaces; runs of spaces count as one.
void wrap_paragraph(std::vector<std::string>& lines, const std::string& paragraph, std::size_t columns) {
    // Each paragraph starts a fresh line, so an empty paragraph leaves an empty line.
    lines.emplace_back();
    std::size_t start = 0;
    while (start < paragraph.size()) {
        const std::size_t space = paragraph.find(' ', start);
        const std::size_t end = space == std::string::npos ? paragraph.size() : space;
        if (end > start) place_word(lines, paragraph.substr(start, end - start), columns);
        start = end + 1;
    }
}

// The last line shown says that more follows.
void mark_cut(std::string& line, std::size_t columns) {
    const std::size_t room = columns > 3 ? columns - 3 : 0;
    if (line.size() > room) line.resize(room);
    // With 10 columns the line "abcdefghij" becomes "abcdefg..."; with 2 columns only ".." fits.
    line += std::string(kEllipsis).substr(0, columns - line.size());
}

}  // namespace

std::string font_characters(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool in_sequence = false;  // after the first byte of a multi-byte UTF-8 character
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes are dropped only right after a lead byte or another continuation, so
        // each multi-byte character yields a single output character from its lead byte.
        const bool continues = in_sequence && is_utf8_continuation(byte);
        in_sequence = byte >= 0xC0u || continues;
        if (continues) continue;
        if (c == '\n' || c == ' ' || has_glyph(c)) {
            out += c;
        } else if (c == '\t') {
            out += ' ';
        } else {
            out += kUnknownGlyph;
        }
    }
    return out;
}

std::vector<std::string> wrap_text(const std::string& text, std::int32_t columns, std::int32_t max_lines) {
    std::vector<std::string> lines;
    if (columns < 1 || max_lines < 1) return lines;
    const auto width = static_cast<std::size_t>(columns);
    std::size_t start = 0;
    for (;;) {
        const std::size_t feed = text.find('\n', start);
        const std::size_t end = feed == std::string::npos ? text.size() : feed;
        wrap_paragraph(lines, text.substr(start, end - start), width);
        if (feed == std::string::npos) break;
        start = feed + 1;
    }
    while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    const auto keep = static_cast<std::size_t>(max_lines);
    if (lines.size() > keep) {
        // Lines beyond max_lines are dropped, and the last kept line ends in an ellipsis.
        lines.resize(keep);
        mark_cut(lines.back(), width);
    }
    return lines;
}

std::int32_t create_text(World& world, const std::string& name, glm::vec2 top_left, const std::string& text,
                         const TextBox& box) {
    const std::int32_t cell = kGlyphCellWidth * box.scale;
    // Columns are the whole glyph cells that fit the box width; e.g. a width of 100 with a scaled
    // cell of 16 gives 6 columns.
    const std::int32_t columns = cell > 0 ? box.width / cell : 0;
    if (box.scale < 1 || columns < 1 || box.max_lines < 1) {
        log_format(LOG_ERROR,
                   "Text \"%s\" cannot be shown: its box (width %d, %d lines, scale %d) holds no character",
                   name.c_str(), box.width, box.max_lines, box.scale);
        // Returns 0 lines after logging when the box cannot hold any character.
        return 0;
    }
    const std::string characters = font_characters(text);
    if (characters.find(kUnknownGlyph) != std::string::npos) {
        log_format(LOG_WARNING, "Text \"%s\" has characters the font does not draw; they show as boxes",
                   name.c_str());
    }

    const float unit_x = g_inverse_internal_width * float(box.scale);
    const float unit_y = g_inverse_internal_height * float(box.scale);
    const std::vector<std::string> lines = wrap_text(characters, columns, box.max_lines);
    for (std::size_t row = 0; row < lines.size(); ++row) {
        // Rows step downward from top_left by the scaled line height.
        const float top = top_left.y - unit_y * float(kTextLineHeight) * float(row);
        for (std::size_t column = 0; column < lines[row].size(); ++column) {
            const char c = lines[row][column];
            // Spaces take up a column but create no entity.
            if (c == ' ') continue;
            const float left = top_left.x + unit_x * float(kGlyphCellWidth) * float(column);
            world.create_entity(name).add_component<UIComponent>(
                UIComponent{{left, top},
                            {left + unit_x * float(kGlyphCellWidth), top - unit_y * float(kGlyphCellHeight)},
                            glyph_texture(c),
                            box.layer});
        }
    }
    // Returns the number of lines laid out, blank lines included.
    return static_cast<std::int32_t>(lines.size());
}

void load_font_textures(World& world) {
    for (char c = kFirstGlyph; c <= kLastGlyph; ++c) {
        char path[64];
        // Each glyph file is named by the character's two-digit hexadecimal code.
        std::snprintf(path, sizeof(path), "assets/textures/ui/font/glyph_%02x.png", static_cast<unsigned>(c));
        g_glyph_textures[std::size_t(c - kFirstGlyph)] = world.load_asset(path, ResourceType::Texture, false);
    }
    g_unknown_glyph_texture =
        world.load_asset("assets/textures/ui/font/glyph_unknown.png", ResourceType::Texture, false);
}

}  // namespace kel
