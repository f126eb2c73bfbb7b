#pragma once
// Polled keyboard, mouse and gamepad state, refreshed once per frame from GLFW.
// Process-wide: there are no instances. Keys and gamepad buttons are named by
// logical indices that map to GLFW codes through two fixed tables.
#include <cstdint>

#include <glm/vec2.hpp>

struct GLFWwindow;

namespace kel {

enum class Key : std::int32_t {
    A = 0, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Space = 26,
    Escape = 27,
    Enter = 28,
    Tab = 29,
    LeftShift = 30,
    LeftControl = 31,
    LeftAlt = 32,
    RightShift = 33,
    RightControl = 34,
    RightAlt = 35,
    Num0 = 36, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Up = 46,
    Down = 47,
    Left = 48,
    Right = 49,
    F1 = 50, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count = 62,
};

enum class GamepadButton : std::int32_t {
    A = 0,
    B = 1,
    X = 2,
    Y = 3,
    LeftBumper = 4,
    RightBumper = 5,
    Back = 6,
    Start = 7,
    Guide = 8,
    LeftThumb = 9,
    RightThumb = 10,
    DpadUp = 11,
    DpadRight = 12,
    DpadDown = 13,
    DpadLeft = 14,
    Count = 15,
};

enum CursorMode : std::int32_t {
    CURSOR_NORMAL = 0,
    CURSOR_DISABLED = 1,  // hidden and captured, for mouse look
    CURSOR_HIDDEN = 2,
};

// Where Input reads the device state. The default reads GLFW; tests install a
// fake to drive keys, mouse, wheel and gamepad without a window or device.
class InputBackend {
public:
    virtual ~InputBackend() = default;
    // GLFW_PRESS / GLFW_RELEASE semantics: true while the key or button is down.
    virtual bool key_down(GLFWwindow* window, int glfw_key) = 0;
    virtual bool mouse_button_down(GLFWwindow* window, int glfw_button) = 0;
    virtual void cursor_position(GLFWwindow* window, double* x, double* y) = 0;
    virtual void window_size(GLFWwindow* window, int* width, int* height) = 0;
    // Applies a GLFW cursor mode (GLFW_CURSOR_NORMAL, _DISABLED, _HIDDEN).
    virtual void set_cursor_mode(GLFWwindow* window, int glfw_cursor_mode) = 0;
    // Routes the window's wheel events to Input::scroll_callback.
    virtual void install_scroll_callback(GLFWwindow* window) = 0;
    // Called by Input::init: a device that can hold on to a press that starts and
    // ends between two polls (GLFW's sticky keys and mouse buttons) does so.
    virtual void keep_short_presses(GLFWwindow*) {}
    // Called first in every Input::update: a device whose reads change its state
    // (a sticky press is reported once) reads keys and buttons here, so that every
    // query of the frame sees the same state.
    virtual void poll(GLFWwindow*) {}
    // Joystick 1 (GLFW joystick 0). The arrays stay valid until the next call.
    virtual bool joystick_present() = 0;
    virtual const unsigned char* joystick_buttons(int* count) = 0;
    virtual const float* joystick_axes(int* count) = 0;
};

class Input {
public:
    static constexpr int kKeyLatchSize = 347;        // GLFW key codes 0-346
    static constexpr int kGamepadButtonCount = 15;   // raw buttons kept per frame
    static constexpr float kStickDeadZone = 0.16f;

    // Stores the window, clears all state, takes the cursor position as the last one
    // and installs the wheel callback.
    static void init(GLFWwindow* window);
    // Per-frame refresh: wheel, mouse movement, gamepad buttons. Once per frame.
    static void update();

    static bool key_held(Key key);
    // True once per press: a second query in the same press returns false.
    static bool key_pressed(Key key);
    // True once per release of a key that a query saw down.
    static bool key_released(Key key);

    // 0 left, 1 right, 2 middle.
    static bool mouse_button_held(int button);

    // Frame-to-frame edges; false without a gamepad.
    static bool gamepad_button_held(GamepadButton button);
    static bool gamepad_button_pressed(GamepadButton button);
    static bool gamepad_button_released(GamepadButton button);
    // 0 left, 1 right; each axis is 0 inside the dead zone. y is positive downwards.
    static glm::vec2 gamepad_stick(int stick);
    // 0 left, 1 right; the raw axis.
    static float gamepad_trigger(int trigger);

    // Cursor position in window pixels, read now, truncated.
    static glm::ivec2 mouse_position();
    // This frame's movement as fractions of the window size.
    static glm::vec2 mouse_delta();
    // This frame's vertical wheel movement in notches.
    static std::int32_t scroll_delta();

    // 0 normal, 1 disabled, 2 hidden; other values are stored without touching the window.
    static void set_cursor_mode(std::int32_t mode);
    static std::int32_t get_cursor_mode();

    // Wheel events from the window (x and y offsets).
    static void scroll_callback(GLFWwindow* window, double x_offset, double y_offset);

    // Replaces the device backend; null restores GLFW. Call before init.
    static void set_backend(InputBackend* backend);
    // GLFW key code of a logical key, -1 for an index outside the table.
    static int glfw_key(Key key);
    // Raw joystick button of a logical button, -1 when it has none (Guide).
    static int raw_gamepad_button(GamepadButton button);
};

}  // namespace kel
