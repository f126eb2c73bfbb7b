// Text on the screen: which characters the font draws, how lines wrap and are cut,
// and the glyph images create_text lays out.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "kel/ecs/components.h"
#include "kel/graphics/renderer.h"
#include "kel/resources/resource_manager.h"
#include "kel/ui/ui_components.h"
#include "kel/ui/ui_text.h"
#include "kel/world/world.h"
#include "support/log_capture.h"
#include "support/shown_text.h"

namespace {

using Lines = std::vector<std::string>;
// One character, kUnknownGlyph, which font_characters and shown_text both give for anything the
// font does not draw.
const std::string kBox(1, kel::kUnknownGlyph);

// Printable ASCII is kept, a tab becomes a space and a line feed stays. Every other byte becomes
// one box, and so does every UTF-8 sequence, whole or cut short.
TEST(FontCharacters, KeepsWhatTheFontDrawsAndBoxesTheRest) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"paths and messages", "assets/maps/yard_2.map: line 3 (\"x\") [50%]; it's -1",
         "assets/maps/yard_2.map: line 3 (\"x\") [50%]; it's -1"},
        {"a tab is a space, a line feed stays", "a\tb\nc", "a b\nc"},
        {"control character", "a\x01" "b", "a" + kBox + "b"},
        {"two-byte UTF-8 is one box", "caf\xc3\xa9!", "caf" + kBox + "!"},
        {"three-byte UTF-8 is one box", "\xe2\x82\xac" "5", kBox + "5"},
        {"a lone continuation byte", "x\x80y", "x" + kBox + "y"},
        {"a lead byte cut short", "\xc3" "A", kBox + "A"},
        {"DEL", "\x7f", kBox},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kel::font_characters(c.text), c.expected) << c.name;
    }
}

// Zero columns or zero lines give no lines at all, while an empty text gives one empty line.
TEST(WrapText, BreaksAtSpacesSplitsLongWordsAndCutsExtraLines) {
    struct Case {
        const char* name;
        std::string text;
        std::int32_t columns;
        std::int32_t max_lines;
        Lines expected;
    };
    // In the dots cases the dots fill the end of the last allowed line: with 5 columns, three go
    // to "..." and leave "tw"; with 2 columns only ".." fits. A 22-character word in 10 columns is
    // cut 10, 10, 2.
    const Case cases[] = {
        {"fits", "open the door", 20, 3, {"open the door"}},
        {"exactly fits", "open the door", 13, 3, {"open the door"}},
        {"breaks at the last space that fits", "open the door", 8, 3, {"open the", "door"}},
        {"runs of spaces count as one", "  open   the door ", 20, 3, {"open the door"}},
        {"a word longer than a line is cut", "assets/maps/broken.map", 10, 5, {"assets/map", "s/broken.m", "ap"}},
        {"a long word starts its own line", "in assets/maps", 6, 5, {"in", "assets", "/maps"}},
        {"line feeds end lines", "one\ntwo", 20, 3, {"one", "two"}},
        {"an empty line between paragraphs stays", "one\n\ntwo", 20, 3, {"one", "", "two"}},
        {"trailing line feeds add nothing", "one\n\n", 20, 1, {"one"}},
        {"cut lines end in dots", "aaa bbb ccc ddd eee", 10, 2, {"aaa bbb", "ccc ddd..."}},
        {"the dots take room from the last line", "one two three", 5, 2, {"one", "tw..."}},
        {"dots in a line of two columns", "ab cd ef", 2, 1, {".."}},
        {"nothing to show", "", 10, 2, {""}},
        {"no column", "text", 0, 2, {}},
        {"no line", "text", 10, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kel::wrap_text(c.text, c.columns, c.max_lines), c.expected) << c.name;
    }
}

// A world without a renderer, with a glyph table of stand-in handles and a 640 x 360
// internal picture (one UI unit is 1/640 of the NDC width).
class CreateTextTest : public ::testing::Test {
protected:
    // The global glyph table is filled with handles 2000, 2001, ..., and the unknown glyph gets
    // 1999, all of Texture type, so shown_text can map each image back to its character. TearDown
    // restores the saved globals for later tests.
    void SetUp() override {
        m_saved_glyphs = kel::g_glyph_textures;
        m_saved_unknown = kel::g_unknown_glyph_texture;
        m_saved_size = {kel::g_inverse_internal_width, kel::g_inverse_internal_height};
        for (std::size_t i = 0; i < kel::g_glyph_textures.size(); ++i) {
            kel::g_glyph_textures[i] = {static_cast<std::uint32_t>(2000 + i),
                                        static_cast<std::uint32_t>(kel::ResourceType::Texture)};
        }
        kel::g_unknown_glyph_texture = {1999u, static_cast<std::uint32_t>(kel::ResourceType::Texture)};
        // With 640 x 360, one UI unit is 1/640 of the NDC width and 1/360 of the NDC height.
        kel::g_inverse_internal_width = 1.0f / 640.0f;
        kel::g_inverse_internal_height = 1.0f / 360.0f;
    }
    void TearDown() override {
        kel::g_glyph_textures = m_saved_glyphs;
        kel::g_unknown_glyph_texture = m_saved_unknown;
        kel::g_inverse_internal_width = m_saved_size.x;
        kel::g_inverse_internal_height = m_saved_size.y;
    }

    // Unlike shown_text, this also returns images of entities that carry a DeathComponent.
    std::vector<kel::UIComponent> images(const std::string& name) {
        std::vector<kel::UIComponent> found;
        for (const entt::entity entity : m_world.m_registry.view<kel::UIComponent, kel::NameComponent>()) {
            if (m_world.m_registry.get<kel::NameComponent>(entity).name == name) {
                found.push_back(m_world.m_registry.get<kel::UIComponent>(entity));
            }
        }
        return found;
    }

    std::array<kel::ResourceHandle, kel::kGlyphCount> m_saved_glyphs{};
    kel::ResourceHandle m_saved_unknown;
    glm::vec2 m_saved_size{0.0f};
    kel::ResourceManager m_resources;
    // m_world is declared after m_resources, so the manager exists when the world is built; the
    // renderer is null.
    kel::World m_world{&m_resources, nullptr};
};

TEST_F(CreateTextTest, ShowsTheWrappedLinesOnAGridOfGlyphCells) {
    // 12 UI units per character at scale 2: a width of 130 holds ten characters.
    const kel::TextBox box{130, 3, 2, -2};
    // The box reads as width 130, at most 3 lines, scale 2 and layer -2. 130 / 12 gives 10
    // columns, so "assets/maps/yard.map" is cut on the third line into "assets/" plus the dots.
    const std::int32_t lines = kel::create_text(m_world, "message", {-0.5f, 0.5f},
                                                "Could not compile assets/maps/yard.map", box);
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(kel::test::shown_text(m_world.m_registry, "message"),
              (Lines{"Could not", "compile", "assets/..."}));

    // Every glyph is one 6 x 8 cell of the 12-unit grid, on the layer asked for.
    const std::vector<kel::UIComponent> glyphs = images("message");
    // 25 = 8 + 7 + 10: the non-space characters of "Could not", "compile" and "assets/...".
    ASSERT_EQ(glyphs.size(), 25u) << "one image per visible character, none for spaces";
    // A cell is 6 units times scale 2, which is 12/640 in NDC. A line step is 18/360, while a
    // glyph is 16/360 high, leaving 2/360 between lines.
    const float cell_x = 12.0f / 640.0f;
    const float line_y = 18.0f / 360.0f;
    for (const kel::UIComponent& glyph : glyphs) {
        // Column and row are measured from the origin (-0.5, 0.5) and must land within 1e-3 of
        // whole numbers.
        const float column = (glyph.top_left.x + 0.5f) / cell_x;
        const float row = (0.5f - glyph.top_left.y) / line_y;
        EXPECT_NEAR(column, std::round(column), 1e-3f);
        EXPECT_NEAR(row, std::round(row), 1e-3f);
        EXPECT_NEAR(glyph.bottom_right.x - glyph.top_left.x, cell_x, 1e-6f);
        EXPECT_NEAR(glyph.top_left.y - glyph.bottom_right.y, 16.0f / 360.0f, 1e-6f);
        EXPECT_EQ(glyph.layer, -2);
    }
}

TEST_F(CreateTextTest, CharactersTheFontLacksShowAsBoxesWithAWarning) {
    kel::test::LogCapture log;
    // "\xc3\xa9" is one two-byte character shown as one box; width 240 gives 20 columns, so the
    // line does not wrap.
    kel::create_text(m_world, "name", {0.0f, 0.0f}, "caf\xc3\xa9 [ok]", {240, 1, 2, 0});
    EXPECT_EQ(kel::test::shown_text(m_world.m_registry, "name"), Lines{"caf" + kBox + " [ok]"});
    EXPECT_EQ(log.count(kel::LOG_WARNING, "Text \"name\" has characters the font does not draw"), 1);

    log.clear();
    // A text the font draws fully logs nothing at all.
    kel::create_text(m_world, "plain", {0.0f, 0.0f}, "ok", {240, 1, 2, 0});
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(CreateTextTest, ABoxThatHoldsNoCharacterShowsNothingAndSaysSo) {
    // Width 11 is less than one 12-unit cell at scale 2, and zero lines or zero scale also leave
    // no room. Each case must return 0, create no image and log exactly one error.
    const std::pair<const char*, kel::TextBox> cases[] = {
        {"narrower than a character", {11, 2, 2, 0}},
        {"no line", {240, 0, 2, 0}},
        {"no scale", {240, 2, 0, 0}},
    };
    for (const auto& [label, box] : cases) {
        // A fresh capture for each case means each count sees only that case's lines.
        kel::test::LogCapture log;
        EXPECT_EQ(kel::create_text(m_world, label, {0.0f, 0.0f}, "text", box), 0) << label;
        EXPECT_TRUE(images(label).empty()) << label;
        EXPECT_EQ(log.count(kel::LOG_ERROR, std::string("Text \"") + label + "\" cannot be shown"), 1) << label;
    }
}

}  // namespace
