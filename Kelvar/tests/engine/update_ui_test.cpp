// Menu buttons driven by the mouse, the arrow keys, the D-pad and the sticks.
// update_ui reads the window size through the renderer, so these tests start a
// real engine (under Xvfb) and drive it with a fake input device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "kel/ecs/components.h"
#include "kel/engine/engine.h"
#include "kel/platform/input.h"
#include "kel/ui/ui_components.h"
#include "support/bsp_writer.h"
#include "support/fake_input.h"
#include "support/gl_test_window.h"
#include "support/silent_audio.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
using kel::GamepadButton;
using kel::Key;

namespace {

enum class Shown { Normal, Hover, Clicked, Other };

const char* to_string(Shown shown) {
    switch (shown) {
        case Shown::Normal: return "normal";
        case Shown::Hover: return "hover";
        case Shown::Clicked: return "clicked";
        case Shown::Other: return "other";
    }
    return "?";
}

// One way of asking the menu to move: a key or D-pad tap, or a push of a stick.
enum class Nav { KeyDown, KeyUp, DpadDown, DpadUp, LeftStickDown, LeftStickUp, RightStickDown };

class UpdateUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kel::test::has_display()) GTEST_SKIP() << "no display: update_ui needs the renderer's window";
        m_dir = kel::test::make_temp_dir("update_ui");
        // The engine's shaders and fixed assets are found below Kelvar/, as below a game's folder.
        m_cwd = std::make_unique<kel::test::ScopedWorkingDirectory>(kel::test::source_dir() / "Kelvar");
        std::ofstream(m_dir / "Game.ini") << "[Window]\nwidth = 320\nheight = 180\n[Game]\n";
        m_engine = std::make_unique<kel::Engine>();
        m_engine->start((m_dir / "Game.ini").string());
        ASSERT_TRUE(m_engine->m_engine_has_started);
        m_window = m_engine->m_renderer.get_window_size();
        ASSERT_GT(m_window.x, 0);
        ASSERT_GT(m_window.y, 0);

        m_input = std::make_unique<kel::test::FakeInput>();
        m_input->set_window_size(m_window.x, m_window.y);
        m_input->connect_gamepad();
        // Park the cursor in a corner no button covers and let Input see it there.
        m_input->set_cursor(2, 2);
        kel::Input::update();
    }
    void TearDown() override {
        m_input.reset();
        m_engine.reset();
        m_cwd.reset();
        if (!m_dir.empty()) fs::remove_all(m_dir);
    }

    // The steps of an engine frame that lead up to update_ui.
    void frame() {
        kel::Input::update();
        m_engine->m_previous_stick_directions = m_engine->m_stick_directions;
        m_engine->m_stick_directions =
            kel::stick_directions(kel::Input::gamepad_stick(0).y, kel::Input::gamepad_stick(1).y);
        m_engine->update_ui();
    }

    // One frame with the input down, one with it released again.
    void tap(Nav nav) {
        set_nav(nav, true);
        frame();
        set_nav(nav, false);
        frame();
    }
    void set_nav(Nav nav, bool down) {
        switch (nav) {
            case Nav::KeyDown: m_input->set_key(Key::Down, down); break;
            case Nav::KeyUp: m_input->set_key(Key::Up, down); break;
            case Nav::DpadDown: m_input->set_gamepad_button(GamepadButton::DpadDown, down); break;
            case Nav::DpadUp: m_input->set_gamepad_button(GamepadButton::DpadUp, down); break;
            case Nav::LeftStickDown: m_input->set_axis(1, down ? 0.9f : 0.0f); break;  // y grows downwards
            case Nav::LeftStickUp: m_input->set_axis(1, down ? -0.9f : 0.0f); break;
            case Nav::RightStickDown: m_input->set_axis(3, down ? 0.9f : 0.0f); break;
        }
    }

    // NDC of a window pixel, with the arithmetic update_ui uses, so corners placed
    // on a pixel are hit exactly.
    glm::vec2 ndc(int px, int py) const {
        return {(float(px) / float(m_window.x) - 0.5f) * 2.0f, -((float(py) / float(m_window.y) - 0.5f) * 2.0f)};
    }

    // A button whose three pictures have handles 10n+1, 10n+2, 10n+3 (n counts from 1),
    // and whose handler counts its clicks, then runs `then`.
    std::size_t add_button(glm::vec2 top_left, glm::vec2 bottom_right, std::int32_t index,
                           std::function<void(kel::Engine&)> then = {}) {
        const std::size_t n = m_buttons.size();
        const auto texture = [n](std::uint32_t k) {
            return kel::ResourceHandle{std::uint32_t(10 * (n + 1) + k), std::uint32_t(kel::ResourceType::Texture)};
        };
        kel::ClickableComponent clickable;
        clickable.normal_texture = texture(1);
        clickable.hover_texture = texture(2);
        clickable.clicked_texture = texture(3);
        clickable.index = index;
        clickable.on_click = [this, n, then = std::move(then)](kel::Engine& engine) {
            EXPECT_EQ(&engine, m_engine.get());
            ++m_clicks[n];
            if (then) then(engine);
        };
        kel::UIComponent ui;
        ui.top_left = top_left;
        ui.bottom_right = bottom_right;
        ui.texture = clickable.normal_texture;
        ui.layer = -1;
        const entt::entity entity = m_engine->m_world.create_entity("button " + std::to_string(n))
                                        .add_component<kel::UIComponent>(ui)
                                        .add_component<kel::ClickableComponent>(std::move(clickable));
        m_buttons.push_back(entity);
        m_clicks.push_back(0);
        return n;
    }
    // Three navigable buttons stacked in the middle of the window, 0 on top.
    void add_menu(std::size_t count = 3) {
        for (std::size_t i = 0; i < count; ++i) {
            const float top = 0.6f - 0.4f * float(i);
            add_button({-0.3f, top}, {0.3f, top - 0.3f}, std::int32_t(i));
        }
    }

    Shown shown(std::size_t button) const {
        entt::registry& registry = m_engine->m_world.m_registry;
        const kel::ResourceHandle texture = registry.get<kel::UIComponent>(m_buttons[button]).texture;
        const kel::ClickableComponent& clickable = registry.get<kel::ClickableComponent>(m_buttons[button]);
        if (texture == clickable.normal_texture) return Shown::Normal;
        if (texture == clickable.hover_texture) return Shown::Hover;
        if (texture == clickable.clicked_texture) return Shown::Clicked;
        return Shown::Other;
    }
    // What every button shows, as text, for readable failures.
    std::string pictures() const {
        std::string text;
        for (std::size_t i = 0; i < m_buttons.size(); ++i) text += (i ? " " : "") + std::string(to_string(shown(i)));
        return text;
    }
    // The pictures of a menu whose button `selected` is highlighted with `look`.
    std::string highlighted(std::size_t selected, Shown look = Shown::Hover) const {
        std::string text;
        for (std::size_t i = 0; i < m_buttons.size(); ++i) {
            text += (i ? " " : "") + std::string(to_string(i == selected ? look : Shown::Normal));
        }
        return text;
    }
    int total_clicks() const {
        int total = 0;
        for (int c : m_clicks) total += c;
        return total;
    }

    bool mouse_mode() const { return m_engine->m_menu_mouse_mode; }
    std::int32_t selection() const { return m_engine->m_menu_selection; }

    kel::test::SilentAudio m_audio;
    fs::path m_dir;
    std::unique_ptr<kel::test::ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<kel::Engine> m_engine;
    std::unique_ptr<kel::test::FakeInput> m_input;
    glm::ivec2 m_window{0, 0};
    std::vector<entt::entity> m_buttons;
    std::vector<int> m_clicks;
};

// ---------------------------------------------------------------------------
// Mouse

enum class At { Inside, Outside, OnLeftEdge };

struct MouseStep {
    At at;
    bool held;
    Shown shown;
    int clicks;  // clicks of the button so far
};

struct MouseCase {
    const char* name;
    std::vector<MouseStep> steps;
};
void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

class UpdateUiMouseTest : public UpdateUiTest, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(UpdateUiMouseTest, ButtonFollowsTheCursorAndFiresOnlyOnACompleteClick) {
    // The button spans the window's middle half in pixels; a second one sits in the
    // bottom-right corner and must never react.
    const int w = m_window.x;
    const int h = m_window.y;
    const std::size_t button = add_button(ndc(w / 4, h / 4), ndc(3 * w / 4, 3 * h / 4), -1);
    const std::size_t other = add_button(ndc(7 * w / 8, 7 * h / 8), ndc(w - 1, h - 1), -1);

    int step_number = 0;
    for (const MouseStep& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(step_number++));
        switch (step.at) {
            case At::Inside: m_input->set_cursor(w / 2, h / 2); break;
            case At::Outside: m_input->set_cursor(w / 8, h / 8); break;
            case At::OnLeftEdge: m_input->set_cursor(w / 4, h / 2); break;
        }
        m_input->set_mouse_button(0, step.held);
        frame();
        EXPECT_STREQ(to_string(shown(button)), to_string(step.shown));
        EXPECT_EQ(m_clicks[button], step.clicks);
        EXPECT_EQ(shown(other), Shown::Normal);
        EXPECT_EQ(m_clicks[other], 0);
        EXPECT_TRUE(mouse_mode()) << "moving the mouse never leaves mouse mode";
    }
}

using S = Shown;
constexpr At kIn = At::Inside;
constexpr At kOut = At::Outside;

INSTANTIATE_TEST_SUITE_P(
    Gestures, UpdateUiMouseTest,
    ::testing::Values(
        MouseCase{"RestPressReleaseFiresOnce",
                  {{kOut, false, S::Normal, 0},
                   {kIn, false, S::Hover, 0},
                   {kIn, true, S::Clicked, 0},
                   {kIn, true, S::Clicked, 0},
                   {kIn, false, S::Hover, 1},
                   {kIn, false, S::Hover, 1},
                   {kIn, true, S::Clicked, 1},
                   {kIn, false, S::Hover, 2}}},
        MouseCase{"PressOutsideThenMoveInDoesNotFire",
                  {{kOut, true, S::Normal, 0},
                   {kIn, true, S::Hover, 0},
                   {kIn, true, S::Hover, 0},
                   {kIn, false, S::Hover, 0}}},
        MouseCase{"LeavingWhileHeldCancelsTheClick",
                  {{kIn, false, S::Hover, 0},
                   {kIn, true, S::Clicked, 0},
                   {kOut, true, S::Normal, 0},
                   {kIn, true, S::Hover, 0},
                   {kIn, false, S::Hover, 0}}},
        MouseCase{"ReleasingOutsideDoesNotFire",
                  {{kIn, false, S::Hover, 0},
                   {kIn, true, S::Clicked, 0},
                   {kOut, false, S::Normal, 0},
                   {kIn, false, S::Hover, 0}}},
        MouseCase{"TheEdgeIsOutside",
                  {{At::OnLeftEdge, false, S::Normal, 0},
                   {At::OnLeftEdge, true, S::Normal, 0},
                   {At::OnLeftEdge, false, S::Normal, 0}}}),
    [](const ::testing::TestParamInfo<MouseCase>& test_info) { return std::string(test_info.param.name); });

// ---------------------------------------------------------------------------
// Keyboard, D-pad and sticks

struct FirstNavCase {
    const char* name;
    Nav nav;
    std::int32_t selection;
};
void PrintTo(const FirstNavCase& c, std::ostream* os) { *os << c.name; }

class UpdateUiFirstNavTest : public UpdateUiTest, public ::testing::WithParamInterface<FirstNavCase> {};

TEST_P(UpdateUiFirstNavTest, LeavesMouseModeAtTheFirstButton) {
    add_menu();
    tap(GetParam().nav);
    EXPECT_FALSE(mouse_mode());
    // A key release is used up by the mode switch; D-pad and stick edges are not,
    // so they also move the selection in the same frame.
    EXPECT_EQ(selection(), GetParam().selection);
    EXPECT_EQ(total_clicks(), 0);

    // The pictures follow the selection one frame later.
    frame();
    EXPECT_EQ(pictures(), highlighted(std::size_t(GetParam().selection)));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, UpdateUiFirstNavTest,
    ::testing::Values(FirstNavCase{"KeyDown", Nav::KeyDown, 0}, FirstNavCase{"KeyUp", Nav::KeyUp, 0},
                      FirstNavCase{"DpadDown", Nav::DpadDown, 1}, FirstNavCase{"DpadUp", Nav::DpadUp, 0},
                      FirstNavCase{"LeftStickDown", Nav::LeftStickDown, 1},
                      FirstNavCase{"RightStickDown", Nav::RightStickDown, 1},
                      FirstNavCase{"LeftStickUp", Nav::LeftStickUp, 0}),
    [](const ::testing::TestParamInfo<FirstNavCase>& test_info) { return std::string(test_info.param.name); });

TEST_F(UpdateUiTest, SecondKeyDownMovesTheSelection) {
    add_menu();
    tap(Nav::KeyDown);
    ASSERT_FALSE(mouse_mode());
    ASSERT_EQ(selection(), 0);
    EXPECT_EQ(pictures(), highlighted(0)) << "the switching frame already shows the first button";

    tap(Nav::KeyDown);
    EXPECT_EQ(selection(), 1);
    frame();
    EXPECT_EQ(pictures(), highlighted(1));
}

TEST_F(UpdateUiTest, HeldStickMovesOncePerPush) {
    add_menu();
    set_nav(Nav::LeftStickDown, true);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(selection(), 1);
    set_nav(Nav::LeftStickDown, false);
    frame();
    set_nav(Nav::LeftStickDown, true);
    frame();
    EXPECT_EQ(selection(), 2);
}

TEST_F(UpdateUiTest, SelectionStaysWithinTheNavigableButtons) {
    add_menu();
    // Not navigable: it must neither count towards the last index nor light up.
    add_button({-0.9f, -0.8f}, {-0.7f, -0.9f}, -1);

    const std::pair<Nav, std::int32_t> taps[] = {
        {Nav::DpadDown, 1}, {Nav::DpadDown, 2}, {Nav::DpadDown, 2}, {Nav::KeyDown, 2},
        {Nav::DpadUp, 1},   {Nav::KeyUp, 0},    {Nav::KeyUp, 0},    {Nav::DpadUp, 0},
        {Nav::KeyDown, 1},
    };
    int tap_number = 0;
    for (const auto& [nav, expected] : taps) {
        SCOPED_TRACE("tap " + std::to_string(tap_number++));
        tap(nav);
        EXPECT_EQ(selection(), expected);
        frame();
        EXPECT_EQ(pictures(), highlighted(std::size_t(expected)));
    }
    EXPECT_EQ(total_clicks(), 0);
}

TEST_F(UpdateUiTest, SmallMouseMovementReturnsToMouseMode) {
    add_menu();
    const glm::dvec2 moves[] = {{1, 0}, {0, -1}};
    for (const glm::dvec2& move : moves) {
        SCOPED_TRACE("move " + std::to_string(move.x) + ", " + std::to_string(move.y));
        tap(Nav::DpadDown);
        tap(Nav::DpadDown);
        ASSERT_FALSE(mouse_mode());
        ASSERT_EQ(selection(), 2);
        frame();
        frame();
        EXPECT_FALSE(mouse_mode()) << "a still mouse keeps navigation mode";

        m_input->move_cursor(move.x, move.y);
        frame();
        EXPECT_TRUE(mouse_mode());
        EXPECT_EQ(selection(), 0);
        // The cursor rests outside every button, so nothing stays highlighted.
        EXPECT_EQ(pictures(), "normal normal normal");
    }
}

class UpdateUiActionTest : public UpdateUiTest, public ::testing::WithParamInterface<bool> {
protected:
    void hold_action(bool down) {
        if (GetParam()) {
            m_input->set_key(Key::Enter, down);
        } else {
            m_input->set_gamepad_button(GamepadButton::A, down);
        }
    }
};

TEST_P(UpdateUiActionTest, HeldActionShowsClickedAndFiresOnceOnRelease) {
    add_menu();
    tap(Nav::DpadDown);
    frame();
    ASSERT_EQ(selection(), 1);

    hold_action(true);
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(pictures(), highlighted(1, Shown::Clicked));
        EXPECT_EQ(total_clicks(), 0) << "nothing fires while the button is held";
    }
    hold_action(false);
    frame();
    EXPECT_EQ(m_clicks[1], 1);
    EXPECT_EQ(pictures(), highlighted(1));
    frame();
    frame();
    EXPECT_EQ(total_clicks(), 1);
}

INSTANTIATE_TEST_SUITE_P(EnterOrA, UpdateUiActionTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& test_info) {
                             return std::string(test_info.param ? "Enter" : "GamepadA");
                         });

// ---------------------------------------------------------------------------
// Buttons being destroyed, and game mode

TEST_F(UpdateUiTest, ButtonMarkedForDeathIsLeftAlone) {
    const int w = m_window.x;
    const int h = m_window.y;
    const std::size_t doomed = add_button(ndc(w / 4, h / 4), ndc(3 * w / 4, 3 * h / 4), 0);
    m_input->set_cursor(w / 2, h / 2);
    frame();
    ASSERT_EQ(shown(doomed), Shown::Hover);

    m_engine->m_world.m_registry.emplace<kel::DeathComponent>(m_buttons[doomed]);
    m_input->set_mouse_button(0, true);
    frame();
    m_input->set_mouse_button(0, false);
    frame();
    EXPECT_EQ(m_clicks[doomed], 0);
    EXPECT_EQ(shown(doomed), Shown::Hover) << "its picture is no longer written";
}

TEST_F(UpdateUiTest, ButtonMarkedForDeathCannotBeSelected) {
    add_menu();
    m_engine->m_world.m_registry.emplace<kel::DeathComponent>(m_buttons[2]);
    tap(Nav::DpadDown);
    tap(Nav::DpadDown);
    EXPECT_EQ(selection(), 1) << "only two buttons are left to navigate";

    m_input->set_key(Key::Enter, true);
    frame();
    m_input->set_key(Key::Enter, false);
    frame();
    EXPECT_EQ(m_clicks[1], 1);
    EXPECT_EQ(m_clicks[2], 0);
}

// A menu button that opens another menu, as the game's screens do: the old buttons
// are marked for death and the new ones are created inside the handler. The
// release that opened the new menu must not also press its first button, which
// is selected at once and sits under the same gamepad edge.
TEST_F(UpdateUiTest, ReplacementMenuIsNotPressedByTheSameRelease) {
    const auto open_next = [this](kel::Engine& engine) {
        entt::registry& registry = engine.m_world.m_registry;
        for (const entt::entity entity : m_buttons) registry.emplace_or_replace<kel::DeathComponent>(entity);
        engine.m_menu_selection = 0;
        add_button({-0.3f, 0.6f}, {0.3f, 0.3f}, 0);
    };
    add_button({-0.3f, 0.6f}, {0.3f, 0.3f}, 0, open_next);
    tap(Nav::DpadUp);
    ASSERT_EQ(selection(), 0);

    m_input->set_gamepad_button(GamepadButton::A, true);
    frame();
    m_input->set_gamepad_button(GamepadButton::A, false);
    frame();
    ASSERT_EQ(m_buttons.size(), 2u);
    EXPECT_EQ(m_clicks[0], 1);
    EXPECT_EQ(m_clicks[1], 0);

    frame();
    EXPECT_EQ(m_clicks[1], 0);
    EXPECT_EQ(shown(1), Shown::Hover) << "the new menu's first button is selected";
}

class UpdateUiCapturedCursorTest : public UpdateUiTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(UpdateUiCapturedCursorTest, ShowsNormalPicturesAndIgnoresInput) {
    add_menu();
    tap(Nav::DpadDown);
    m_input->set_key(Key::Enter, true);
    frame();
    ASSERT_EQ(pictures(), highlighted(1, Shown::Clicked));

    kel::Input::set_cursor_mode(GetParam());
    frame();
    EXPECT_EQ(pictures(), "normal normal normal");

    // Neither the release of the held action, nor navigation, nor the mouse do anything.
    m_input->set_key(Key::Enter, false);
    frame();
    tap(Nav::DpadDown);
    m_input->move_cursor(5, 5);
    frame();
    EXPECT_EQ(total_clicks(), 0);
    EXPECT_FALSE(mouse_mode());
    EXPECT_EQ(selection(), 1);
    EXPECT_EQ(pictures(), "normal normal normal");
}

INSTANTIATE_TEST_SUITE_P(Modes, UpdateUiCapturedCursorTest,
                         ::testing::Values(kel::CURSOR_DISABLED, kel::CURSOR_HIDDEN),
                         [](const ::testing::TestParamInfo<std::int32_t>& test_info) {
                             return std::string(test_info.param == kel::CURSOR_DISABLED ? "Disabled" : "Hidden");
                         });

}  // namespace
