// The shader loader and the debug menu on a real GL context (Xvfb in CI).
#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <fstream>
#include <gtest/gtest.h>

#include "kel/platform/arena.h"
#include "kel/engine/debug_menu.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/shader_resource.h"
#include "support/fake_input.h"
#include "support/gl_test_window.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace kel {
namespace {

// Each test gets a 320x200 window whose OpenGL 4.5 core, forward-compatible context is made
// current, because the shader loader and the debug menu issue GL calls on the current context.
class WindowServices : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::has_display()) GTEST_SKIP() << "no X display: window tests run under xvfb-run";
        ASSERT_TRUE(glfwInit());
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        // Other tests open windows on the same display at the same time; a window that
        // never takes the focus cannot lose it, which would clear the menu's keys.
        glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
        // This also keeps the window from taking the focus when it is shown, not only when it is
        // created.
        glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
        window = glfwCreateWindow(320, 200, "test", nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        glfwMakeContextCurrent(window);
    }
    void TearDown() override {
        // Only the window is destroyed here; GLFW itself stays initialised after the test.
        if (window) glfwDestroyWindow(window);
    }
    GLFWwindow* window = nullptr;
};

// With only the .vert file present, exactly one error must name the missing .frag, and none may
// mention .vert, .geom or .tess. The loader must still return a nonzero program that GL accepts as
// a program object.
TEST_F(WindowServices, AShaderWithoutItsFragmentStageLogsAndStillYieldsAProgram) {
    const auto dir = test::make_temp_dir("shader");
    const std::string base = (dir / "only_vertex").string();
    std::ofstream(base + ".vert") << "#version 450 core\nvoid main() { gl_Position = vec4(0.0); }\n";

    test::LogCapture log;
    // The path has no extension; the loader appends each stage suffix, as the expected message
    // built from base + ".frag" shows.
    Resource* resource = load_shader_resource(base);
    ASSERT_NE(resource, nullptr);
    auto* shader = static_cast<ShaderResource*>(resource);
    EXPECT_NE(shader->program, 0u);
    EXPECT_TRUE(glIsProgram(shader->program));
    EXPECT_EQ(log.count(LOG_ERROR, "Could not read file " + base + ".frag. File does not exist.\n"), 1);
    EXPECT_EQ(log.count(".vert"), 0);
    EXPECT_EQ(log.count(".geom"), 0);
    EXPECT_EQ(log.count(".tess"), 0);
    // The resource comes from the engine's arena and is freed through its base-class pointer.
    arena_delete_polymorphic(resource);
}

// The fragment stage reads an undeclared name. The compiler's log text naming it must appear among
// the error lines at least once, and the loader must still return a nonzero program.
TEST_F(WindowServices, CompileErrorsAreLoggedAndTheProgramIsKept) {
    const auto dir = test::make_temp_dir("shader");
    const std::string base = (dir / "broken").string();
    std::ofstream(base + ".vert") << "#version 450 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    std::ofstream(base + ".frag") << "#version 450 core\nout vec4 c;\nvoid main() { c = undefined_name; }\n";

    test::LogCapture log;
    Resource* resource = load_shader_resource(base);
    ASSERT_NE(resource, nullptr);
    EXPECT_NE(static_cast<ShaderResource*>(resource)->program, 0u);
    EXPECT_GE(log.count(LOG_ERROR, "undefined_name"), 1);
    arena_delete_polymorphic(resource);
}

// The menu toggles on the F4 release edge: press and hold give false, the release gives true, it
// stays shown while F4 is pressed again, and the next release hides it.
TEST_F(WindowServices, F4ReleaseTogglesTheFrameRateWindowOncePerRelease) {
    DebugMenu menu;
    menu.init(window);
    test::FakeInput input;
    // Each call runs one engine-ordered frame (set key, Input::update, menu frame with its
    // windows) and returns the flag after that frame.
    auto frame = [&](bool f4_down) {
        input.set_key(Key::F4, f4_down);
        Input::update();
        menu.begin_frame();
        menu.tick_windows();
        menu.end_frame();
        return menu.m_show_fps;
    };
    EXPECT_FALSE(frame(false));
    EXPECT_FALSE(frame(true));   // pressed: nothing yet
    EXPECT_FALSE(frame(true));   // held: still nothing
    EXPECT_TRUE(frame(false));   // released: shown
    EXPECT_TRUE(frame(false));
    EXPECT_TRUE(frame(true));
    EXPECT_FALSE(frame(false));  // next release hides it

    // While shown, the window sits at the top-right corner of the game window.
    frame(true);
    EXPECT_TRUE(frame(false));
    ImGuiWindow* fps = ImGui::FindWindowByName("FPS menu");
    ASSERT_NE(fps, nullptr);
    // The menu offsets the window by a margin derived from the frame rate, so the expected x
    // recomputes it from the same ImGui Framerate value.
    const float margin = float(fps_right_margin(ImGui::GetIO().Framerate));
    EXPECT_FLOAT_EQ(fps->Pos.x, float(menu.m_window_size.x) - margin);
    EXPECT_FLOAT_EQ(fps->Pos.y, 0.0f);
}

}  // namespace
}  // namespace kel
