/*
 * Tests for device_character_input. A FakeInput sets keys, gamepad buttons, axes, window size and
 * cursor, Input::update takes a frame, and the shared CharacterInput is then read through held,
 * pressed, mouse_delta, move_stick and look_stick. The action table checks the key and button
 * bindings, including negative rows. Edge actions are read through pressed and the rest through
 * held.
 */
#include <gtest/gtest.h>

#include <functional>

#include "kel/ecs/systems/character_controller_system.h"
#include "kel/platform/input.h"
#include "support/fake_input.h"

namespace kel {
namespace {

// One binding check: press applies the input, edge picks pressed() over held(), and expected is
// the answer for action.
struct ActionCase {
    const char* name;
    std::function<void(test::FakeInput&)> press;
    CharacterAction action;
    bool edge;      // asked through pressed() rather than held()
    bool expected;
};

void key(test::FakeInput& fake, Key k) { fake.set_key(k, true); }
void pad(test::FakeInput& fake, GamepadButton b) { fake.set_gamepad_button(b, true); }

TEST(DeviceCharacterInput, MapsKeysButtonsAndTriggerToActions) {
    using A = CharacterAction;
    // Some inputs serve two actions: Left Shift both sprints and sinks, and Space both rises and
    // jumps. The negative rows check that W is not Back, a 0.99 trigger is not Sprint, and pad B
    // is not Jump.
    const ActionCase cases[] = {
        {"W", [](auto& f) { key(f, Key::W); }, A::Forward, false, true},
        {"Up", [](auto& f) { key(f, Key::Up); }, A::Forward, false, true},
        {"S", [](auto& f) { key(f, Key::S); }, A::Back, false, true},
        {"Down", [](auto& f) { key(f, Key::Down); }, A::Back, false, true},
        {"A", [](auto& f) { key(f, Key::A); }, A::Left, false, true},
        {"Left", [](auto& f) { key(f, Key::Left); }, A::Left, false, true},
        {"D", [](auto& f) { key(f, Key::D); }, A::Right, false, true},
        {"Right", [](auto& f) { key(f, Key::Right); }, A::Right, false, true},
        {"W is not back", [](auto& f) { key(f, Key::W); }, A::Back, false, false},
        {"Left Shift sprints", [](auto& f) { key(f, Key::LeftShift); }, A::Sprint, false, true},
        {"full left trigger sprints", [](auto& f) { f.set_axis(4, 1.0f); }, A::Sprint, false, true},
        {"partial trigger does not", [](auto& f) { f.set_axis(4, 0.99f); }, A::Sprint, false, false},
        {"Space rises", [](auto& f) { key(f, Key::Space); }, A::FlyUp, false, true},
        {"D-pad up rises", [](auto& f) { pad(f, GamepadButton::DpadUp); }, A::FlyUp, false, true},
        {"Left Shift sinks", [](auto& f) { key(f, Key::LeftShift); }, A::FlyDown, false, true},
        {"D-pad down sinks", [](auto& f) { pad(f, GamepadButton::DpadDown); }, A::FlyDown, false, true},
        {"N toggles flying", [](auto& f) { key(f, Key::N); }, A::ToggleFly, true, true},
        {"Space jumps", [](auto& f) { key(f, Key::Space); }, A::Jump, true, true},
        {"pad A jumps", [](auto& f) { pad(f, GamepadButton::A); }, A::Jump, true, true},
        {"pad B does not", [](auto& f) { pad(f, GamepadButton::B); }, A::Jump, true, false},
    };
    for (const ActionCase& c : cases) {
        test::FakeInput fake;
        fake.connect_gamepad();
        Input::update();  // the pad's first frame: its edges start from here
        c.press(fake);
        // This second update sees the press as new, which is what pressed() reports as an edge.
        Input::update();
        CharacterInput& input = device_character_input();
        EXPECT_EQ(c.edge ? input.pressed(c.action) : input.held(c.action), c.expected) << c.name;
    }
}

TEST(DeviceCharacterInput, ReadsMouseMovementAndBothSticks) {
    test::FakeInput fake;
    fake.set_window_size(1280, 720);
    fake.connect_gamepad();
    fake.set_axis(0, 0.5f);
    fake.set_axis(1, -0.25f);
    fake.set_axis(2, 0.1f);  // inside the dead zone
    fake.set_axis(3, 0.75f);
    // The cursor moves 64 by 36 pixels on a 1280 × 720 window, which comes out as 64/1280 = 0.05
    // and 36/720 = 0.05, so the mouse delta is measured in fractions of the window.
    fake.move_cursor(64.0, 36.0);
    Input::update();
    CharacterInput& input = device_character_input();
    EXPECT_EQ(input.mouse_delta(), glm::vec2(0.05f, 0.05f));
    // Axes 0 and 1 feed the move stick unchanged, and axes 2 and 3 the look stick. 0.1 on axis 2
    // reads as 0, while 0.75 passes unscaled.
    EXPECT_EQ(input.move_stick(), glm::vec2(0.5f, -0.25f));
    EXPECT_EQ(input.look_stick(), glm::vec2(0.0f, 0.75f));
}

}  // namespace
}  // namespace kel
