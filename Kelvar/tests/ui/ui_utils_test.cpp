// UI elements: anchored rectangles, images, buttons, digit rows and clearing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "kel/ecs/components.h"
#include "kel/ecs/systems.h"
#include "kel/platform/arena.h"
#include "kel/engine/engine.h"
#include "kel/graphics/renderer.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"
#include "kel/ui/ui_components.h"
#include "kel/ui/ui_utils.h"
#include "kel/world/world.h"
#include "support/log_capture.h"
#include "support/silent_audio.h"

namespace {

using glm::ivec2;
using glm::vec2;

// Expected corners are written to six decimals, so a bound of 1e-5 absorbs that rounding. For
// example, 330/360 is 0.9166667 and the table says 0.916667.
constexpr float kTolerance = 1e-5f;

// Each axis is checked on its own and the failure is labelled with ".x" or ".y", so one message
// names both the case and the axis that went wrong.
void expect_near(vec2 actual, vec2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what << ".x";
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what << ".y";
}

// Keeps process-wide UI state (internal picture size, digit table) as the test found it.
class UiStateGuard {
public:
    // Snapshots the three globals when the guard is built. Every test that changes them must build
    // a guard first.
    UiStateGuard()
        : m_width(kel::g_inverse_internal_width),
          m_height(kel::g_inverse_internal_height),
          m_digits(kel::g_number_textures) {}
    // Restores the snapshot on destruction, so a test's picture size or fake digit handles never
    // reach a later test.
    ~UiStateGuard() {
        kel::g_inverse_internal_width = m_width;
        kel::g_inverse_internal_height = m_height;
        kel::g_number_textures = m_digits;
    }

private:
    float m_width;
    float m_height;
    // A copy of the whole 20-entry table. The tests below use entries 0 to 9 for plain digits and
    // 10 to 19 for red ones.
    std::array<kel::ResourceHandle, 20> m_digits;
};

// A handle that only the digit table holds, so a test can tell which entry was used.
kel::ResourceHandle fake_digit_handle(std::size_t entry) {
    // The index is offset by 1000, so entry 15 becomes index 1015 and a failed comparison shows
    // which table slot was used.
    return {static_cast<std::uint32_t>(1000 + entry), static_cast<std::uint32_t>(kel::ResourceType::Texture)};
}

// A picture is the internal resolution, and size, offset and scale are in its pixels. The two
// expected corners are in -1..1 screen units with y pointing up. A negative size.y runs downward.
struct RectCase {
    const char* name;
    ivec2 picture;
    ivec2 size;
    ivec2 offset;
    vec2 scale;
    std::int32_t anchor;
    vec2 top_left;
    vec2 bottom_right;
};

// Traced from the cases: the top-left is anchor + offset*scale/picture and the bottom-right is
// anchor + (offset+size)*scale/picture. For "scaled, top-right" (anchor (1,1)), x gives 1 +
// (-64*2)/640 and 1 + (-64+32)*2/640, and y gives 1 + (-10*0.5)/360 and 1 + (-10-20)*0.5/360.
TEST(UiRect, ConvertsAnchoredUnitsToScreenCorners) {
    UiStateGuard guard;
    const RectCase cases[] = {
        {"title at the centre", {640, 360}, {1024, -256}, {-512, 330}, {1, 1}, 0, {-0.8f, 0.916667f}, {0.8f, 0.205556f}},
        {"hotbar at bottom-centre", {640, 360}, {512, -64}, {-256, 64}, {1, 1}, 6, {-0.4f, -1.0f + 64.0f / 360.0f},
         {0.4f, -1.0f}},
        {"scaled, top-right", {640, 360}, {32, -20}, {-64, -10}, {2.0f, 0.5f}, 3,
         {1.0f - 128.0f / 640.0f, 1.0f - 5.0f / 360.0f}, {1.0f - 64.0f / 640.0f, 1.0f - 15.0f / 360.0f}},
        {"smaller picture, left-centre", {320, 180}, {16, -16}, {8, 8}, {1, 1}, 8,
         {-1.0f + 8.0f / 320.0f, 8.0f / 180.0f}, {-1.0f + 24.0f / 320.0f, -8.0f / 180.0f}},
        {"size zero covers the screen", {640, 360}, {0, 0}, {300, -200}, {3, 3}, 5, {-1, 1}, {1, -1}},
    };
    for (const RectCase& c : cases) {
        // ui_rect takes the picture size only from these globals, so they are set again for each
        // case.
        kel::g_inverse_internal_width = 1.0f / float(c.picture.x);
        kel::g_inverse_internal_height = 1.0f / float(c.picture.y);
        // The outputs start at 42, far outside -1..1, so a corner that ui_rect never writes fails
        // the check.
        vec2 top_left{42.0f};
        vec2 bottom_right{42.0f};
        kel::ui_rect(c.size, c.offset, c.scale, c.anchor, top_left, bottom_right);
        expect_near(top_left, c.top_left, std::string(c.name) + " top-left");
        expect_near(bottom_right, c.bottom_right, std::string(c.name) + " bottom-right");
    }
}

// A world without a renderer whose texture loads are recorded; paths containing
// "missing" fail like an absent file.
class UiWorldTest : public ::testing::Test {
protected:
    // Every digit slot gets a fake handle, so digit images need no uploaded texture. Texture loads
    // go through the recording loader, and a null result imitates a missing file.
    void SetUp() override {
        for (std::size_t i = 0; i < kel::g_number_textures.size(); ++i) kel::g_number_textures[i] = fake_digit_handle(i);
        m_resources.set_loader(kel::ResourceType::Texture,
                               [this](kel::ResourceManager&, const std::string& path) -> kel::Resource* {
                                   m_loaded_paths.push_back(path);
                                   if (path.find("missing") != std::string::npos) return nullptr;
                                   return kel::arena_new<kel::TextureResource>();
                               });
    }

    // Shows "<not loaded>" when the manager knows no path for the handle, so a failed load still
    // compares as readable text.
    std::string path_of(kel::ResourceHandle handle) const {
        const std::string* path = m_resources.path_of(handle);
        return path ? *path : "<not loaded>";
    }

    // Declared first, so it snapshots the globals before SetUp overwrites the digit table. Being
    // destroyed last, it restores them after the world and the manager are gone.
    UiStateGuard m_guard;
    std::vector<std::string> m_loaded_paths;
    kel::ResourceManager m_resources;
    // Declared after m_resources, so the world gets a pointer to a manager that is already built
    // and is destroyed before that manager.
    kel::World m_world{&m_resources, nullptr};
};

TEST_F(UiWorldTest, ImageLoadsItsTextureAndKeepsItsLayer) {
    kel::Entity logo = kel::create_image(m_world, "menu_title_image", {-0.8f, 0.9f}, {0.8f, 0.2f}, "ui/qelun_logo", 3);
    // A texture name turns into "assets/textures/" + name + ".png", and it is loaded exactly once.
    EXPECT_EQ(m_loaded_paths, std::vector<std::string>{"assets/textures/ui/qelun_logo.png"});
    EXPECT_EQ(logo.get_component<kel::NameComponent>().name, "menu_title_image");
    const auto& ui = logo.get_component<kel::UIComponent>();
    EXPECT_EQ(path_of(ui.texture), "assets/textures/ui/qelun_logo.png");
    EXPECT_EQ(ui.layer, 3);
    expect_near(ui.top_left, {-0.8f, 0.9f}, "top-left");
    expect_near(ui.bottom_right, {0.8f, 0.2f}, "bottom-right");

    // An absent picture still gives an image (drawn white by the renderer).
    kel::Entity missing = kel::create_image(m_world, "hole", {0, 0}, {0.1f, -0.1f}, "ui/missing", 1);
    // A failed load leaves the default, invalid handle instead of failing the call.
    EXPECT_EQ(missing.get_component<kel::UIComponent>().texture, kel::ResourceHandle{});
}

// Names beginning "number_" pick a table entry: the digit, plus 10 for "_red". The layer is forced
// to 0 whatever the caller passes (7, 2, -1, 0 here).
TEST_F(UiWorldTest, DigitImagesUseTheDigitTableAndLayerZero) {
    struct Case {
        const char* image;
        std::int32_t layer;
        std::size_t entry;
    };
    const Case cases[] = {{"number_5_red", 7, 15}, {"number_0", 2, 0}, {"number_9", -1, 9}, {"number_0_red", 0, 10}};
    for (const Case& c : cases) {
        const auto& ui = kel::create_image(m_world, "digit", {0, 0}, {0.1f, -0.1f}, c.image, c.layer)
                             .get_component<kel::UIComponent>();
        EXPECT_EQ(ui.texture, fake_digit_handle(c.entry)) << c.image;
        EXPECT_EQ(ui.layer, 0) << c.image;
    }
    EXPECT_TRUE(m_loaded_paths.empty()) << "digits come from the preloaded table";
}

TEST_F(UiWorldTest, DigitNamesOutsideTheTableAreProgrammingErrors) {
    // The strings are regexes matched against the assertion text, so the '*' is escaped. A
    // character after "number_" that is not a digit lands past the 20 entries or before the first.
    EXPECT_DEATH(kel::create_image(m_world, "digit", {0, 0}, {0.1f, -0.1f}, "number_x", 0), "pos < 10 \\* 2");
    EXPECT_DEATH(kel::create_image(m_world, "digit", {0, 0}, {0.1f, -0.1f}, "number_", 0), "pos >= 0");
    EXPECT_DEATH(kel::create_image(m_world, "digit", {0, 0}, {0.1f, -0.1f}, "number_!_red", 0), "pos >= 0");
}

TEST_F(UiWorldTest, FlippedCornersAreLoggedAndTheElementIsStillCreated) {
    struct Case {
        const char* name;
        vec2 top_left;
        vec2 bottom_right;
        bool flipped;
    };
    // Flipped means the top-left lies right of or below the bottom-right. Equal corners ("a
    // point") are accepted.
    const Case cases[] = {
        {"upright", {-0.5f, 0.5f}, {0.5f, -0.5f}, false},
        {"a point", {0.25f, 0.25f}, {0.25f, 0.25f}, false},
        {"mirrored", {0.5f, 0.5f}, {-0.5f, -0.5f}, true},
        {"upside down", {-0.5f, -0.5f}, {0.5f, 0.5f}, true},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so the counts cover only this case's two elements.
        kel::test::LogCapture capture;
        auto image = kel::create_image(m_world, c.name, c.top_left, c.bottom_right, "ui/about", 0);
        auto button = kel::create_button(m_world, c.name, c.top_left, c.bottom_right, "ui/button_back_n",
                                         "ui/button_back_h", "ui/button_back_c", [](kel::Engine&) {}, 0);
        const int flipped = c.flipped ? 1 : 0;
        EXPECT_EQ(capture.count(kel::LOG_ERROR, std::string("The top-left and bottom-right of an image are flipped\n"
                                                            "Targeted image: ") + c.name),
                  flipped)
            << c.name;
        EXPECT_EQ(capture.count(kel::LOG_ERROR, std::string("The top-left and bottom-right of a button are flipped\n"
                                                            "Targeted button: ") + c.name),
                  flipped)
            << c.name;
        // Counting every error confirms the flipped check is the only source of errors. The
        // textures used here load without failure.
        const auto errors = std::count_if(capture.lines().begin(), capture.lines().end(),
                                          [](const kel::test::LogLine& line) { return line.level == kel::LOG_ERROR; });
        EXPECT_EQ(errors, 2 * flipped) << c.name;
        // Even when flipped, both elements keep the corners exactly as given; nothing is swapped.
        for (kel::Entity* entity : {&image, &button}) {
            const auto& ui = entity->get_component<kel::UIComponent>();
            expect_near(ui.top_left, c.top_left, std::string(c.name) + " top-left");
            expect_near(ui.bottom_right, c.bottom_right, std::string(c.name) + " bottom-right");
        }
    }
}

TEST_F(UiWorldTest, ButtonLoadsItsThreeTexturesAndStartsIdle) {
    int clicks = 0;
    kel::Entity button =
        kel::create_button(m_world, "menu_play_button", {-0.8f, 0.1f}, {-0.4f, -0.1f}, "ui/button_play_n",
                           "ui/button_play_h", "ui/button_play_c", [&clicks](kel::Engine&) { ++clicks; }, 2);

    // The three textures load in argument order: normal, hover, clicked.
    EXPECT_EQ(m_loaded_paths, (std::vector<std::string>{"assets/textures/ui/button_play_n.png",
                                                        "assets/textures/ui/button_play_h.png",
                                                        "assets/textures/ui/button_play_c.png"}));
    EXPECT_EQ(button.get_component<kel::NameComponent>().name, "menu_play_button");
    const auto& clickable = button.get_component<kel::ClickableComponent>();
    EXPECT_EQ(path_of(clickable.normal_texture), "assets/textures/ui/button_play_n.png");
    EXPECT_EQ(path_of(clickable.hover_texture), "assets/textures/ui/button_play_h.png");
    EXPECT_EQ(path_of(clickable.clicked_texture), "assets/textures/ui/button_play_c.png");
    // The last argument of create_button is stored as the clickable index.
    EXPECT_EQ(clickable.index, 2);
    EXPECT_FALSE(clickable.pressed);
    EXPECT_FALSE(clickable.hovered);
    ASSERT_TRUE(clickable.on_click);
    // Declared before the engine, so it is still alive for the engine's whole lifetime.
    kel::test::SilentAudio audio;
    kel::Engine engine;  // never started; only handed to the action
    clickable.on_click(engine);
    EXPECT_EQ(clicks, 1);

    const auto& ui = button.get_component<kel::UIComponent>();
    EXPECT_EQ(ui.texture, clickable.normal_texture);
    // A button's UI element sits on layer -1 whatever index it has, and it starts on its normal
    // texture.
    EXPECT_EQ(ui.layer, -1);
    expect_near(ui.top_left, {-0.8f, 0.1f}, "top-left");
    expect_near(ui.bottom_right, {-0.4f, -0.1f}, "bottom-right");
}

// Each digit is 0.053 wide and 0.088 tall from p, and the last digit always sits in cell cells-1.
// For example, 1000 in 3 cells puts its leading 1 in cell -1 at x = -0.3 - 0.053 = -0.353, left of
// the row, with no warning. Values above 9999 are clamped to 9999 and logged once.
TEST_F(UiWorldTest, NumbersAreRightAlignedDigitRows) {
    struct Digit {
        std::int32_t cell;
        std::size_t entry;
    };
    struct Case {
        std::uint32_t value;
        std::int32_t cells;
        bool red;
        std::vector<Digit> digits;
        bool clamped;
    };
    // Zero shows a single digit, not a row of zeros. 4294967295 checks that the largest value
    // clamps like 10000, here using the red digit 9 (entry 19).
    const Case cases[] = {
        {7, 3, false, {{2, 7}}, false},
        {120, 3, false, {{0, 1}, {1, 2}, {2, 0}}, false},
        {0, 3, true, {{2, 10}}, false},
        {1000, 3, true, {{-1, 11}, {0, 10}, {1, 10}, {2, 10}}, false},
        {42, 1, false, {{-1, 4}, {0, 2}}, false},
        {10000, 3, false, {{-1, 9}, {0, 9}, {1, 9}, {2, 9}}, true},
        {4294967295u, 3, true, {{-1, 19}, {0, 19}, {1, 19}, {2, 19}}, true},
    };
    const vec2 p{-0.3f, -0.7f};
    for (const Case& c : cases) {
        // Cleared for each case, so the view sees only this case's digits.
        m_world.m_registry.clear();
        kel::test::LogCapture capture;
        const std::string label = std::to_string(c.value) + " in " + std::to_string(c.cells) + " cells";
        kel::create_number(c.value, m_world, "menu_health_number", p, c.red, c.cells);

        EXPECT_EQ(capture.count(kel::LOG_WARNING, "showing 9999"), c.clamped ? 1 : 0) << label;
        std::vector<kel::UIComponent> shown;
        for (auto [entity, ui, name] : m_world.m_registry.view<kel::UIComponent, kel::NameComponent>().each()) {
            (void)entity;
            EXPECT_EQ(name.name, "menu_health_number") << label;
            shown.push_back(ui);
        }
        // View order is not placement order, so the digits are sorted left to right before they
        // are compared with the cells.
        std::sort(shown.begin(), shown.end(),
                  [](const kel::UIComponent& a, const kel::UIComponent& b) { return a.top_left.x < b.top_left.x; });
        ASSERT_EQ(shown.size(), c.digits.size()) << label;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const float x = p.x + 0.053f * float(c.digits[i].cell);
            const std::string what = label + ", digit " + std::to_string(i);
            expect_near(shown[i].top_left, {x, p.y}, what + " top-left");
            expect_near(shown[i].bottom_right, {x + 0.053f, p.y - 0.088f}, what + " bottom-right");
            EXPECT_EQ(shown[i].texture, fake_digit_handle(c.digits[i].entry)) << what;
            EXPECT_EQ(shown[i].layer, 0) << what;
        }
    }
}

TEST(ClearUi, MarksEveryUiEntityAndResetsTheSelection) {
    UiStateGuard guard;
    kel::test::SilentAudio audio;
    // The digit table is filled after the engine is built. create_number and create_image below
    // therefore see the fake handles.
    kel::Engine engine;  // never started: no window, no uploads of digits (they are preloaded handles)
    kel::World& world = engine.m_world;
    for (std::size_t i = 0; i < kel::g_number_textures.size(); ++i) kel::g_number_textures[i] = fake_digit_handle(i);

    kel::create_number(305, world, "menu_ammo_number", {0, 0}, false, 3);
    // A digit image uses the table as well, so together with the three digits of 305 the scene
    // holds four UI entities.
    const entt::entity already_dying =
        kel::create_image(world, "menu_crosshair", {0, 0}, {0.1f, -0.1f}, "number_1", 1).id();
    // One UI entity is already marked before clear_ui runs, and it must still count among the four
    // marked ones afterwards.
    world.m_registry.emplace<kel::DeathComponent>(already_dying);
    const entt::entity player = world.create_entity("player").id();
    engine.m_menu_selection = 2;

    // clear_ui only marks the entities and sets the menu selection to 0. The entities are
    // destroyed later by death_system.
    kel::clear_ui(engine);

    EXPECT_EQ(engine.m_menu_selection, 0);
    std::size_t ui_count = 0;
    for (const entt::entity entity : world.m_registry.view<kel::UIComponent>()) {
        ++ui_count;
        EXPECT_TRUE(world.m_registry.valid(entity)) << "destroyed only by the death system";
        EXPECT_TRUE(world.m_registry.all_of<kel::DeathComponent>(entity));
    }
    EXPECT_EQ(ui_count, 4u);
    // The player has no UIComponent, so clear_ui leaves it unmarked and death_system keeps it.
    EXPECT_FALSE(world.m_registry.all_of<kel::DeathComponent>(player));

    kel::death_system(world.m_registry);
    EXPECT_EQ(world.m_registry.view<kel::UIComponent>().size_hint(), 0u);
    EXPECT_TRUE(world.m_registry.valid(player));
}

}  // namespace
