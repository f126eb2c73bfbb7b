// Input's device backend on GLFW.
#include <array>

#include <GLFW/glfw3.h>

#include "kel/platform/input.h"

namespace kel {

namespace {

// Keys and mouse buttons are read once per frame with GLFW's sticky modes on: a
// tap that starts and ends between two event polls still shows as down for one
// frame, and all queries of that frame agree (a sticky read clears the press).
class GlfwInputBackend final : public InputBackend {
public:
    bool key_down(GLFWwindow*, int glfw_key) override {
        return glfw_key >= 0 && glfw_key <= GLFW_KEY_LAST && m_keys[std::size_t(glfw_key)];
    }
    bool mouse_button_down(GLFWwindow*, int glfw_button) override {
        return glfw_button >= 0 && glfw_button <= GLFW_MOUSE_BUTTON_LAST && m_buttons[std::size_t(glfw_button)];
    }
    void keep_short_presses(GLFWwindow* window) override {
        glfwSetInputMode(window, GLFW_STICKY_KEYS, GLFW_TRUE);
        glfwSetInputMode(window, GLFW_STICKY_MOUSE_BUTTONS, GLFW_TRUE);
        m_keys.fill(false);
        m_buttons.fill(false);
    }
    void poll(GLFWwindow* window) override {
        for (int key = GLFW_KEY_SPACE; key <= GLFW_KEY_LAST; ++key) {
            m_keys[std::size_t(key)] = glfwGetKey(window, key) == GLFW_PRESS;
        }
        for (int button = 0; button <= GLFW_MOUSE_BUTTON_LAST; ++button) {
            m_buttons[std::size_t(button)] = glfwGetMouseButton(window, button) == GLFW_PRESS;
        }
    }
    void cursor_position(GLFWwindow* window, double* x, double* y) override { glfwGetCursorPos(window, x, y); }
    void window_size(GLFWwindow* window, int* width, int* height) override {
        glfwGetWindowSize(window, width, height);
    }
    void set_cursor_mode(GLFWwindow* window, int glfw_cursor_mode) override {
        glfwSetInputMode(window, GLFW_CURSOR, glfw_cursor_mode);
        if (glfw_cursor_mode != GLFW_CURSOR_DISABLED) return;
        // Capturing moves the pointer to the window's centre, and the event that
        // reports it (an enter event when the pointer lay outside, as after the
        // window shrank) arrives a poll or two later and sets GLFW's cursor
        // there: a jump the mouse look would take for a turn. Starting the
        // captured cursor at the centre makes that report no movement.
        int width = 0;
        int height = 0;
        glfwGetWindowSize(window, &width, &height);
        glfwSetCursorPos(window, width / 2.0, height / 2.0);
    }
    void install_scroll_callback(GLFWwindow* window) override {
        glfwSetScrollCallback(window, &Input::scroll_callback);
    }
    bool joystick_present() override { return glfwJoystickPresent(GLFW_JOYSTICK_1) == GLFW_TRUE; }
    const unsigned char* joystick_buttons(int* count) override {
        return glfwGetJoystickButtons(GLFW_JOYSTICK_1, count);
    }
    const float* joystick_axes(int* count) override { return glfwGetJoystickAxes(GLFW_JOYSTICK_1, count); }

private:
    std::array<bool, GLFW_KEY_LAST + 1> m_keys{};
    std::array<bool, GLFW_MOUSE_BUTTON_LAST + 1> m_buttons{};
};

}  // namespace

InputBackend& glfw_input_backend() {
    static GlfwInputBackend backend;
    return backend;
}

}  // namespace kel
