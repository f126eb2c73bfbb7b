// The character controller's view of the keyboard, mouse and gamepad.
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/platform/input.h"

namespace kel {

namespace {

// Maps each character action to keys and gamepad controls; gamepad stick 1 looks and stick 0
// moves.
class DeviceCharacterInput final : public CharacterInput {
public:
    glm::vec2 mouse_delta() override { return Input::mouse_delta(); }
    glm::vec2 look_stick() override { return Input::gamepad_stick(1); }
    glm::vec2 move_stick() override { return Input::gamepad_stick(0); }

    bool held(CharacterAction action) override {
        switch (action) {
            case CharacterAction::Forward: return Input::key_held(Key::W) || Input::key_held(Key::Up);
            case CharacterAction::Back: return Input::key_held(Key::S) || Input::key_held(Key::Down);
            case CharacterAction::Left: return Input::key_held(Key::A) || Input::key_held(Key::Left);
            case CharacterAction::Right: return Input::key_held(Key::D) || Input::key_held(Key::Right);
            case CharacterAction::Sprint:
                // Sprint needs the trigger fully pulled; a partial pull does not count.
                return Input::key_held(Key::LeftShift) || Input::gamepad_trigger(0) == 1.0f;
            case CharacterAction::FlyUp:
                return Input::key_held(Key::Space) || Input::gamepad_button_held(GamepadButton::DpadUp);
            case CharacterAction::FlyDown:
                // Left Shift serves both Sprint and FlyDown; which one applies depends on whether
                // the character is flying.
                return Input::key_held(Key::LeftShift) || Input::gamepad_button_held(GamepadButton::DpadDown);
            // These two are edge actions and only report through pressed.
            case CharacterAction::ToggleFly:
            case CharacterAction::Jump:
                return false;
        }
        return false;
    }

    bool pressed(CharacterAction action) override {
        switch (action) {
            // Only the keyboard toggles flight; Space jumps on a press and rises in flight while
            // held.
            case CharacterAction::ToggleFly: return Input::key_pressed(Key::N);
            case CharacterAction::Jump:
                return Input::key_pressed(Key::Space) || Input::gamepad_button_pressed(GamepadButton::A);
            default: return false;
        }
    }
};

}  // namespace

CharacterInput& device_character_input() {
    static DeviceCharacterInput input;
    return input;
}

}  // namespace kel
