/*
 * Turns per-frame device reads into the engine's input queries. Input::init resets the shared
 * global state and sets up the window. Input::update, called once per frame, polls the backend and
 * derives scroll, mouse movement and gamepad button edges; the query functions then read that
 * state or ask the backend directly. The backend is the GLFW one unless set_backend installed
 * another. Engine Key and GamepadButton values go through lookup tables to GLFW key codes and raw
 * pad buttons.
 */
#include "kel/platform/input.h"

#include <GLFW/glfw3.h>

#include <array>
#include <cmath>
#include <cstring>

#include "kel/core/log.h"
#include "kel/core/require.h"

namespace kel {

InputBackend& glfw_input_backend();

namespace {

struct InputState {
    GLFWwindow* window = nullptr;
    std::array<std::uint8_t, Input::kKeyLatchSize> key_latch{};

    bool gamepad_present = false;
    // Copies, not GLFW's array: its pointer dies when the pad is unplugged.
    std::array<std::uint8_t, Input::kGamepadButtonCount> gamepad_buttons{};
    std::array<std::uint8_t, Input::kGamepadButtonCount> previous_gamepad_buttons{};

    // Scroll callbacks write the stored pair; update moves it to the frame pair and clears it, so
    // each scroll is seen for one frame.
    std::int32_t stored_scroll_x = 0;
    std::int32_t stored_scroll_y = 0;
    std::int32_t frame_scroll_x = 0;
    std::int32_t frame_scroll_y = 0;

    std::int32_t last_cursor_x = 0;
    std::int32_t last_cursor_y = 0;
    glm::vec2 mouse_delta{0.0f, 0.0f};

    std::int32_t cursor_mode = CURSOR_NORMAL;
};

InputState g_input;
InputBackend* g_input_backend = nullptr;

std::array<int, static_cast<int>(Key::Count)> g_key_table{};
std::array<int, static_cast<int>(GamepadButton::Count)> g_gamepad_table{};

// A null override falls back to GLFW, so set_backend(nullptr) restores the GLFW backend.
InputBackend& backend() { return g_input_backend ? *g_input_backend : glfw_input_backend(); }

void fill_tables() {
    // Table order follows Key: letters at 0-25, ten special keys at 26-35, digits at 36-45, arrows
    // at 46-49, and F1-F12 at 50-61.
    for (int i = 0; i < 26; ++i) g_key_table[i] = GLFW_KEY_A + i;
    g_key_table[26] = GLFW_KEY_SPACE;
    g_key_table[27] = GLFW_KEY_ESCAPE;
    g_key_table[28] = GLFW_KEY_ENTER;
    g_key_table[29] = GLFW_KEY_TAB;
    g_key_table[30] = GLFW_KEY_LEFT_SHIFT;
    g_key_table[31] = GLFW_KEY_LEFT_CONTROL;
    g_key_table[32] = GLFW_KEY_LEFT_ALT;
    g_key_table[33] = GLFW_KEY_RIGHT_SHIFT;
    g_key_table[34] = GLFW_KEY_RIGHT_CONTROL;
    g_key_table[35] = GLFW_KEY_RIGHT_ALT;
    for (int i = 0; i < 10; ++i) g_key_table[36 + i] = GLFW_KEY_0 + i;
    g_key_table[46] = GLFW_KEY_UP;
    g_key_table[47] = GLFW_KEY_DOWN;
    g_key_table[48] = GLFW_KEY_LEFT;
    g_key_table[49] = GLFW_KEY_RIGHT;
    for (int i = 0; i < 12; ++i) g_key_table[50 + i] = GLFW_KEY_F1 + i;

    // XInput order as GLFW reports it: ten buttons, then the hat as up, right, down, left.
    const int raw[] = {0, 1, 2, 3, 4, 5, 6, 7, -1, 8, 9, 10, 11, 12, 13};
    static_assert(std::size(raw) == static_cast<std::size_t>(GamepadButton::Count));
    // Index 8 maps to -1: that logical button has no raw button, and queries on it return false.
    std::memcpy(g_gamepad_table.data(), raw, sizeof(raw));
}

int key_code(Key key) {
    const int index = static_cast<int>(key);
    KEL_REQUIRE(index >= 0 && index < static_cast<int>(Key::Count));
    return g_key_table[index];
}

bool key_down(int code) { return g_input.window && backend().key_down(g_input.window, code); }

void read_cursor(std::int32_t* x, std::int32_t* y) {
    double fx = 0.0, fy = 0.0;
    // Without a window the position reads as 0, 0; fractional pixels are truncated.
    if (g_input.window) backend().cursor_position(g_input.window, &fx, &fy);
    *x = static_cast<std::int32_t>(fx);
    *y = static_cast<std::int32_t>(fy);
}

// Index into the kept raw buttons, or -1 for a logical button without one.
int raw_button_index(GamepadButton button) {
    const int index = static_cast<int>(button);
    KEL_REQUIRE(index >= 0 && index < static_cast<int>(GamepadButton::Count));
    return g_gamepad_table[index];
}

// Axis value, 0 for an axis the pad does not report.
float read_axis(int axis) {
    if (!g_input.gamepad_present) return 0.0f;
    int count = 0;
    const float* axes = backend().joystick_axes(&count);
    if (!axes || axis < 0 || axis >= count) return 0.0f;
    return axes[axis];
}

// Values inside the dead zone become 0; values outside pass through unscaled, so the output jumps
// from 0 to the threshold.
float apply_dead_zone(float value) { return std::fabs(value) <= Input::kStickDeadZone ? 0.0f : value; }

void update_gamepad() {
    InputBackend& device = backend();
    if (!device.joystick_present()) {
        // The button arrays keep their old values, which is harmless: every query checks
        // gamepad_present first, and a returning pad starts without edges.
        g_input.gamepad_present = false;
        return;
    }
    int count = 0;
    const unsigned char* buttons = device.joystick_buttons(&count);
    std::array<std::uint8_t, Input::kGamepadButtonCount> current{};
    // Only the first kGamepadButtonCount buttons are kept; missing ones read as released.
    for (int i = 0; buttons && i < count && i < Input::kGamepadButtonCount; ++i) {
        current[i] = buttons[i] == GLFW_PRESS ? 1 : 0;
    }
    // A pad that has just appeared starts without edges.
    g_input.previous_gamepad_buttons = g_input.gamepad_present ? g_input.gamepad_buttons : current;
    g_input.gamepad_buttons = current;
    g_input.gamepad_present = true;
}

}  // namespace

void Input::set_backend(InputBackend* new_backend) { g_input_backend = new_backend; }

int Input::glfw_key(Key key) {
    const int index = static_cast<int>(key);
    if (index < 0 || index >= static_cast<int>(Key::Count)) return -1;
    // GLFW_KEY_A is non-zero, so a zero first entry means the tables were never filled; this lets
    // the lookups work before init.
    if (g_key_table[0] == 0) fill_tables();
    return g_key_table[index];
}

int Input::raw_gamepad_button(GamepadButton button) {
    const int index = static_cast<int>(button);
    if (index < 0 || index >= static_cast<int>(GamepadButton::Count)) return -1;
    if (g_key_table[0] == 0) fill_tables();
    return g_gamepad_table[index];
}

void Input::init(GLFWwindow* window) {
    g_input = InputState{};
    if (!window) log(LOG_ERROR, "Failed to set window reference in the input class!");
    g_input.window = window;
    // Taking the cursor position now keeps the first update from reporting the whole distance from
    // the origin as movement.
    read_cursor(&g_input.last_cursor_x, &g_input.last_cursor_y);
    if (window) {
        backend().install_scroll_callback(window);
        backend().keep_short_presses(window);
    }
    fill_tables();
}

void Input::update() {
    // Polling first makes every key query after update see this frame's snapshot.
    if (g_input.window) backend().poll(g_input.window);
    g_input.frame_scroll_x = g_input.stored_scroll_x;
    g_input.frame_scroll_y = g_input.stored_scroll_y;
    g_input.stored_scroll_x = 0;
    g_input.stored_scroll_y = 0;

    std::int32_t x = 0, y = 0;
    read_cursor(&x, &y);
    // The movement origin only moves when the cursor does.
    if (x == g_input.last_cursor_x && y == g_input.last_cursor_y) {
        g_input.mouse_delta = glm::vec2(0.0f);
    } else {
        int width = 0, height = 0;
        if (g_input.window) backend().window_size(g_input.window, &width, &height);
        // A minimised window has no size: report no movement instead of infinities.
        g_input.mouse_delta.x = width > 0 ? float(x - g_input.last_cursor_x) / float(width) : 0.0f;
        g_input.mouse_delta.y = height > 0 ? float(y - g_input.last_cursor_y) / float(height) : 0.0f;
        g_input.last_cursor_x = x;
        g_input.last_cursor_y = y;
    }

    update_gamepad();
}

bool Input::key_held(Key key) { return key_down(key_code(key)); }

bool Input::key_pressed(Key key) {
    const int code = key_code(key);
    // There is one latch per GLFW key code, shared with key_released. The latch changes only when
    // queried, so a press is reported to the first call that sees the key down, not once per
    // frame.
    std::uint8_t& latch = g_input.key_latch[code];
    if (key_down(code)) {
        if (latch) return false;
        latch = 1;
        return true;
    }
    latch = 0;
    return false;
}

bool Input::key_released(Key key) {
    const int code = key_code(key);
    std::uint8_t& latch = g_input.key_latch[code];
    if (!key_down(code)) {
        // Returns true once, on the first query that finds the key up after a query saw it down.
        if (!latch) return false;
        latch = 0;
        return true;
    }
    latch = 1;
    return false;
}

bool Input::mouse_button_held(int button) {
    if (!g_input.window || button < 0 || button > GLFW_MOUSE_BUTTON_LAST) return false;
    return backend().mouse_button_down(g_input.window, button);
}

bool Input::gamepad_button_held(GamepadButton button) {
    const int raw = raw_button_index(button);
    return g_input.gamepad_present && raw >= 0 && g_input.gamepad_buttons[raw];
}

bool Input::gamepad_button_pressed(GamepadButton button) {
    const int raw = raw_button_index(button);
    // Edges compare the last two updates, so pressed and released hold for the whole frame.
    return g_input.gamepad_present && raw >= 0 && g_input.gamepad_buttons[raw] &&
           !g_input.previous_gamepad_buttons[raw];
}

bool Input::gamepad_button_released(GamepadButton button) {
    const int raw = raw_button_index(button);
    return g_input.gamepad_present && raw >= 0 && !g_input.gamepad_buttons[raw] &&
           g_input.previous_gamepad_buttons[raw];
}

glm::vec2 Input::gamepad_stick(int stick) {
    if (stick != 0 && stick != 1) return glm::vec2(0.0f);
    // Stick 0 reads axes 0 and 1, and stick 1 reads axes 2 and 3; triggers use axes 4 and 5
    // without a dead zone.
    const int first_axis = stick * 2;
    return glm::vec2(apply_dead_zone(read_axis(first_axis)), apply_dead_zone(read_axis(first_axis + 1)));
}

float Input::gamepad_trigger(int trigger) {
    if (trigger != 0 && trigger != 1) return 0.0f;
    return read_axis(4 + trigger);
}

glm::ivec2 Input::mouse_position() {
    std::int32_t x = 0, y = 0;
    read_cursor(&x, &y);
    return glm::ivec2(x, y);
}

glm::vec2 Input::mouse_delta() { return g_input.mouse_delta; }

std::int32_t Input::scroll_delta() { return g_input.frame_scroll_y; }

void Input::set_cursor_mode(std::int32_t mode) {
    g_input.cursor_mode = mode;
    int glfw_mode = 0;
    switch (mode) {
        case CURSOR_NORMAL: glfw_mode = GLFW_CURSOR_NORMAL; break;
        case CURSOR_DISABLED: glfw_mode = GLFW_CURSOR_DISABLED; break;
        case CURSOR_HIDDEN: glfw_mode = GLFW_CURSOR_HIDDEN; break;
        default: return;
    }
    // Without a window only the stored mode changes.
    if (g_input.window) backend().set_cursor_mode(g_input.window, glfw_mode);
    // The cursor may jump when it is captured or freed; start the next movement from here.
    if (mode == CURSOR_NORMAL || mode == CURSOR_DISABLED) {
        read_cursor(&g_input.last_cursor_x, &g_input.last_cursor_y);
    }
}

std::int32_t Input::get_cursor_mode() { return g_input.cursor_mode; }

// Installed by init as the GLFW scroll callback; offsets are truncated to whole steps.
void Input::scroll_callback(GLFWwindow*, double x_offset, double y_offset) {
    g_input.stored_scroll_x = static_cast<std::int32_t>(x_offset);
    g_input.stored_scroll_y = static_cast<std::int32_t>(y_offset);
}

}  // namespace kel
