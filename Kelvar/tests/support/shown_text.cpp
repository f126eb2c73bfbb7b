/*
 * Turns the glyph entities made for one name back into text. Each live entity's picture handle is
 * mapped to a character through the glyph table. Glyphs are then grouped into rows by their exact
 * top edge, and each row is laid out in columns counted from the leftmost glyph of all rows.
 */
#include "support/shown_text.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "kel/ecs/components.h"
#include "kel/ui/ui_components.h"
#include "kel/ui/ui_text.h"

namespace kel::test {
namespace {

// Table entry i reads as kFirstGlyph + i, and any handle that is neither in the table nor the
// unknown glyph reads as '#'.
char character_of(ResourceHandle texture) {
    if (texture == g_unknown_glyph_texture) return kUnknownGlyph;
    for (std::size_t i = 0; i < g_glyph_textures.size(); ++i) {
        if (g_glyph_textures[i] == texture) return static_cast<char>(kFirstGlyph + int(i));
    }
    return '#';
}

}  // namespace

std::vector<std::string> shown_text(entt::registry& registry, const std::string& name) {
    struct Glyph {
        float left;
        float width;
        char c;
    };
    // Keyed by the negated top, so that the map runs from the top line down.
    std::map<float, std::vector<Glyph>> rows;
    // One left edge is shared by all rows, so a line that starts further right keeps leading
    // spaces.
    float left_edge = 1e9f;
    for (const entt::entity entity : registry.view<UIComponent, NameComponent>()) {
        if (registry.get<NameComponent>(entity).name != name || registry.all_of<DeathComponent>(entity)) continue;
        const UIComponent& ui = registry.get<UIComponent>(entity);
        rows[-ui.top_left.y].push_back({ui.top_left.x, ui.bottom_right.x - ui.top_left.x, character_of(ui.texture)});
        left_edge = std::min(left_edge, ui.top_left.x);
    }
    std::vector<std::string> lines;
    for (auto& [top, glyphs] : rows) {
        std::sort(glyphs.begin(), glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.left < b.left; });
        std::string line;
        for (const Glyph& glyph : glyphs) {
            // The column is the distance from the left edge in glyph widths, rounded, and any gap
            // is filled with spaces: with width 0.01875 and left edge -0.5, a glyph at -0.4625
            // lands in column 2.
            const auto column = static_cast<std::size_t>(std::lround((glyph.left - left_edge) / glyph.width));
            if (line.size() < column) line.resize(column, ' ');
            line += glyph.c;
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace kel::test
