// Input on a real GLFW window (under Xvfb in CI); skipped without a display.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "kel/platform/input.h"
#include "support/gl_test_window.h"
#include "support/log_capture.h"

namespace {

using kel::Input;

// Uses an invisible window without a client API, since only cursor modes, the scroll callback and
// input queries are checked.
TEST(InputOnGlfw, CursorModesAndQueriesReachTheWindow) {
    if (!kel::test::has_display()) GTEST_SKIP() << "no X display: window tests run under xvfb-run";
    ASSERT_TRUE(glfwInit());
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(320, 240, "input", nullptr, nullptr);
    // GLFW is terminated before FAIL because FAIL returns from the test.
    if (!window) {
        glfwTerminate();
        FAIL() << "GLFW could not open a window";
    }
    kel::test::LogCapture log;
    Input::set_backend(nullptr);
    Input::init(window);
    // Unlike init with a null window, which logs an error, init on a real window must log nothing.
    EXPECT_TRUE(log.lines().empty());

    Input::set_cursor_mode(kel::CURSOR_HIDDEN);
    EXPECT_EQ(glfwGetInputMode(window, GLFW_CURSOR), GLFW_CURSOR_HIDDEN);
    Input::set_cursor_mode(kel::CURSOR_NORMAL);
    EXPECT_EQ(glfwGetInputMode(window, GLFW_CURSOR), GLFW_CURSOR_NORMAL);

    // The wheel callback is installed on the window.
    EXPECT_EQ(glfwSetScrollCallback(window, nullptr), &Input::scroll_callback);
    glfwSetScrollCallback(window, &Input::scroll_callback);

    glfwPollEvents();
    Input::update();
    EXPECT_FALSE(Input::key_pressed(kel::Key::Escape));
    EXPECT_FALSE(Input::mouse_button_held(0));
    // Button 99 is past GLFW's range and must read as released.
    EXPECT_FALSE(Input::mouse_button_held(99)) << "out of GLFW's range";
    EXPECT_EQ(Input::mouse_delta(), glm::vec2(0.0f));

    // Input drops its window pointer before the window is destroyed, so it never holds a dangling
    // one.
    Input::init(nullptr);  // forget the window before it goes
    glfwDestroyWindow(window);
    glfwTerminate();
}

}  // namespace
