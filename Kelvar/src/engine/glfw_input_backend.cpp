// Input's device backend on GLFW.
#include <GLFW/glfw3.h>

#include "kel/engine/input.h"

namespace kel {

namespace {

// Holds no state: each method forwards to one GLFW call, and the joystick methods always read
// GLFW_JOYSTICK_1.
class GlfwInputBackend final : public InputBackend {
public:
    // glfwGetKey reports only GLFW_PRESS or GLFW_RELEASE, so held-key repeats still read as down.
    bool key_down(GLFWwindow* window, int glfw_key) override { return glfwGetKey(window, glfw_key) == GLFW_PRESS; }
    bool mouse_button_down(GLFWwindow* window, int glfw_button) override {
        return glfwGetMouseButton(window, glfw_button) == GLFW_PRESS;
    }
    void cursor_position(GLFWwindow* window, double* x, double* y) override { glfwGetCursorPos(window, x, y); }
    void window_size(GLFWwindow* window, int* width, int* height) override {
        glfwGetWindowSize(window, width, height);
    }
    void set_cursor_mode(GLFWwindow* window, int glfw_cursor_mode) override {
        glfwSetInputMode(window, GLFW_CURSOR, glfw_cursor_mode);
    }
    void install_scroll_callback(GLFWwindow* window) override {
        // GLFW takes a plain function pointer, so the handler is the static
        // Input::scroll_callback.
        glfwSetScrollCallback(window, &Input::scroll_callback);
    }
    bool joystick_present() override { return glfwJoystickPresent(GLFW_JOYSTICK_1) == GLFW_TRUE; }
    // The array belongs to GLFW, and count receives its length.
    const unsigned char* joystick_buttons(int* count) override {
        return glfwGetJoystickButtons(GLFW_JOYSTICK_1, count);
    }
    const float* joystick_axes(int* count) override { return glfwGetJoystickAxes(GLFW_JOYSTICK_1, count); }
};

}  // namespace

InputBackend& glfw_input_backend() {
    // A function-local static, built on the first call and shared by every caller.
    static GlfwInputBackend backend;
    return backend;
}

}  // namespace kel
