#pragma once
// A device-free input backend: tests set keys, mouse, wheel and gamepad state
// directly. Installing it also initialises Input with a stand-in window.
#include <array>
#include <vector>

#include "kel/platform/input.h"

namespace kel::test {

class FakeInput final : public InputBackend {
public:
    // Installs itself as Input's backend and calls Input::init.
    FakeInput();
    // Restores the GLFW backend.
    ~FakeInput() override;
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;

    GLFWwindow* window() const { return m_window; }

    void set_key(Key key, bool down);
    void set_mouse_button(int button, bool down) { m_mouse_buttons.at(button) = down; }
    void set_cursor(double x, double y) { m_cursor_x = x; m_cursor_y = y; }
    void move_cursor(double dx, double dy) { m_cursor_x += dx; m_cursor_y += dy; }
    void set_window_size(int width, int height) { m_width = width; m_height = height; }
    // Delivers a wheel event as the window's event polling would.
    void scroll(double x_offset, double y_offset);
    // A connected pad with this many raw buttons and axes (all released / 0).
    void connect_gamepad(int button_count = 14, int axis_count = 6);
    void disconnect_gamepad() { m_gamepad_present = false; }
    void set_gamepad_button(GamepadButton button, bool down);
    void set_axis(int axis, float value) { m_axes.at(axis) = value; }

    int last_glfw_cursor_mode() const { return m_glfw_cursor_mode; }
    int cursor_mode_calls() const { return m_cursor_mode_calls; }

    bool key_down(GLFWwindow* window, int glfw_key) override;
    bool mouse_button_down(GLFWwindow* window, int glfw_button) override;
    void cursor_position(GLFWwindow* window, double* x, double* y) override;
    void window_size(GLFWwindow* window, int* width, int* height) override;
    void set_cursor_mode(GLFWwindow* window, int glfw_cursor_mode) override;
    void install_scroll_callback(GLFWwindow* window) override;
    bool joystick_present() override { return m_gamepad_present; }
    const unsigned char* joystick_buttons(int* count) override;
    const float* joystick_axes(int* count) override;

private:
    GLFWwindow* m_window;
    std::array<bool, 349> m_keys{};
    std::array<bool, 8> m_mouse_buttons{};
    double m_cursor_x = 0.0;
    double m_cursor_y = 0.0;
    int m_width = 1280;
    int m_height = 720;
    int m_glfw_cursor_mode = 0;
    int m_cursor_mode_calls = 0;
    bool m_gamepad_present = false;
    std::vector<unsigned char> m_buttons;
    std::vector<float> m_axes;
};

}  // namespace kel::test
