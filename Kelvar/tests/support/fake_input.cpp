/*
 * Implements InputBackend from in-memory state that tests fill through setters, and Input reads
 * that state back through the overrides. The constructor installs the backend before calling
 * Input::init, so initialisation already goes through it; the destructor uninstalls it.
 */
#include "support/fake_input.h"

#include <GLFW/glfw3.h>

namespace kel::test {

namespace {
// Never dereferenced: Input only hands it back to the backend.
int g_stand_in_window;
}  // namespace

FakeInput::FakeInput() : m_window(reinterpret_cast<GLFWwindow*>(&g_stand_in_window)) {
    Input::set_backend(this);
    Input::init(m_window);
}

FakeInput::~FakeInput() { Input::set_backend(nullptr); }

// at() throws for a GLFW code outside the 349 slots, while key_down reports such codes as up.
void FakeInput::set_key(Key key, bool down) { m_keys.at(Input::glfw_key(key)) = down; }

void FakeInput::scroll(double x_offset, double y_offset) { Input::scroll_callback(m_window, x_offset, y_offset); }

void FakeInput::connect_gamepad(int button_count, int axis_count) {
    m_gamepad_present = true;
    // Reconnecting resets every button to released and every axis to 0.
    m_buttons.assign(button_count, GLFW_RELEASE);
    m_axes.assign(axis_count, 0.0f);
}

void FakeInput::set_gamepad_button(GamepadButton button, bool down) {
    m_buttons.at(Input::raw_gamepad_button(button)) = down ? GLFW_PRESS : GLFW_RELEASE;
}

bool FakeInput::key_down(GLFWwindow*, int glfw_key) {
    return glfw_key >= 0 && glfw_key < int(m_keys.size()) && m_keys[glfw_key];
}

bool FakeInput::mouse_button_down(GLFWwindow*, int glfw_button) { return m_mouse_buttons.at(glfw_button); }

void FakeInput::cursor_position(GLFWwindow*, double* x, double* y) {
    *x = m_cursor_x;
    *y = m_cursor_y;
}

void FakeInput::window_size(GLFWwindow*, int* width, int* height) {
    *width = m_width;
    *height = m_height;
}

void FakeInput::set_cursor_mode(GLFWwindow*, int glfw_cursor_mode) {
    m_glfw_cursor_mode = glfw_cursor_mode;
    ++m_cursor_mode_calls;
}

void FakeInput::install_scroll_callback(GLFWwindow*) {}

const unsigned char* FakeInput::joystick_buttons(int* count) {
    *count = m_gamepad_present ? int(m_buttons.size()) : 0;
    return m_gamepad_present && !m_buttons.empty() ? m_buttons.data() : nullptr;
}

const float* FakeInput::joystick_axes(int* count) {
    *count = m_gamepad_present ? int(m_axes.size()) : 0;
    return m_gamepad_present && !m_axes.empty() ? m_axes.data() : nullptr;
}

}  // namespace kel::test
