// Taps that start and end between two event polls, sent to a real GLFW window
// through Xlib (under Xvfb in CI): each is seen in exactly one frame. The frame
// runs as the engine's does: the debug menu's ImGui frame starts (its GLFW
// backend reads the mouse buttons too) before Input is updated.
#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <memory>

#include "kel/engine/debug_menu.h"
#include "kel/platform/input.h"
#include "support/gl_test_window.h"
#include "support/log_capture.h"
#include "support/x_key_events.h"

#if KELVAR_TESTS_HAVE_X11
#include <X11/Xlib.h>
#include <X11/keysym.h>

// GLFW's X11 accessors, declared here: glfw3native.h would also pull in the
// XRandR headers, which the tests do not need.
extern "C" {
Display* glfwGetX11Display(void);
Window glfwGetX11Window(GLFWwindow* window);
}

namespace {

using kel::Input;
using kel::Key;

class InputTaps : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kel::test::has_display()) GTEST_SKIP() << "no X display: window tests run under xvfb-run";
        ASSERT_TRUE(glfwInit());
        if (!glfwGetX11Display()) GTEST_SKIP() << "not an X11 display";
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
        glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
        m_window = glfwCreateWindow(320, 240, "taps", nullptr, nullptr);
        ASSERT_NE(m_window, nullptr) << "GLFW could not open a window";
        glfwMakeContextCurrent(m_window);
        m_display = glfwGetX11Display();
        m_x_window = glfwGetX11Window(m_window);
        // The engine's start-up order: input, then the debug menu.
        Input::set_backend(nullptr);
        Input::init(m_window);
        m_menu = std::make_unique<kel::DebugMenu>();
        m_menu->init(m_window);
        next_frame();
    }
    void TearDown() override {
        if (m_menu && m_in_frame) m_menu->end_frame();
        m_menu.reset();
        kel::test::LogCapture quiet;  // a null window is reported
        Input::init(nullptr);         // forget the window before it goes
        if (m_window) glfwDestroyWindow(m_window);
        // GLFW stays initialised until the process ends, as in the engine: terminating it unloads
        // Mesa's driver, and the process-lifetime caches the ImGui shaders left in it would then
        // be reported as leaks that no suppression by library name can match.
    }

    // A press and its release, both delivered before the next poll.
    void tap_key(KeySym symbol) {
        send_key(symbol, true);
        send_key(symbol, false);
    }
    void click_left() {
        send_button(true);
        send_button(false);
    }
    // The end of one frame and the start of the next: events polled, the menu's
    // frame started, input read.
    void next_frame() {
        if (m_in_frame) m_menu->end_frame();
        XSync(m_display, False);
        glfwPollEvents();
        m_menu->begin_frame();
        m_in_frame = true;
        Input::update();
    }

private:
    void send_key(KeySym symbol, bool press) { kel::test::send_x_key(m_window, symbol, press); }
    void send_button(bool press) {
        XEvent event{};
        event.xbutton.type = press ? ButtonPress : ButtonRelease;
        event.xbutton.display = m_display;
        event.xbutton.window = m_x_window;
        event.xbutton.root = DefaultRootWindow(m_display);
        event.xbutton.time = ++m_time;
        event.xbutton.same_screen = True;
        event.xbutton.button = Button1;
        event.xbutton.x = 10;
        event.xbutton.y = 10;
        XSendEvent(m_display, m_x_window, True, press ? ButtonPressMask : ButtonReleaseMask, &event);
    }

    GLFWwindow* m_window = nullptr;
    std::unique_ptr<kel::DebugMenu> m_menu;
    bool m_in_frame = false;
    Display* m_display = nullptr;
    ::Window m_x_window = 0;
    Time m_time = 1000;
};

TEST_F(InputTaps, AKeyTapBetweenTwoPollsIsPressedInOneFrameOnly) {
    EXPECT_FALSE(Input::key_pressed(Key::Escape));
    tap_key(XK_Escape);
    next_frame();
    EXPECT_TRUE(Input::key_held(Key::Escape)) << "down for the whole frame";
    EXPECT_TRUE(Input::key_pressed(Key::Escape)) << "an earlier query of the frame does not use the tap up";
    EXPECT_FALSE(Input::key_pressed(Key::Escape)) << "a second query in the same frame";
    next_frame();
    EXPECT_FALSE(Input::key_held(Key::Escape));
    EXPECT_FALSE(Input::key_pressed(Key::Escape));

    // A release query sees the tap end in the frame after it.
    tap_key(XK_F4);
    next_frame();
    EXPECT_FALSE(Input::key_released(Key::F4));
    next_frame();
    EXPECT_TRUE(Input::key_released(Key::F4));
    next_frame();
    EXPECT_FALSE(Input::key_released(Key::F4));
}

TEST_F(InputTaps, AClickBetweenTwoPollsHoldsTheButtonForOneFrame) {
    click_left();
    next_frame();
    EXPECT_TRUE(Input::mouse_button_held(0));
    EXPECT_TRUE(Input::mouse_button_held(0)) << "every query of the frame agrees";
    next_frame();
    EXPECT_FALSE(Input::mouse_button_held(0));
}

}  // namespace
#endif
