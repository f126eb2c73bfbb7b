/*
 * Wraps Dear ImGui for the engine: init creates the context and the GLFW and OpenGL back ends, and
 * each frame runs begin_frame, tick and end_frame in that order. The only window is an FPS overlay
 * toggled with F4. It is pinned to the top right, coloured by frame rate, and holds a checkbox
 * bound to the renderer's map culling flag.
 */
#include "kel/engine/debug_menu.h"

#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "kel/core/profile.h"
#include "kel/engine/engine.h"
#include "kel/platform/input.h"

namespace kel {

glm::vec4 fps_text_colour(float frames_per_second) {
    if (frames_per_second >= 60.0f) return {0.0f, 1.0f, 0.0f, 1.0f};
    if (frames_per_second >= 30.0f) return {1.0f, 1.0f, 0.0f, 1.0f};
    return {1.0f, 0.0f, 0.0f, 1.0f};
}

// Wider numbers need more room, 7 units per extra digit: at 144 fps the margin is 86, so a
// 1920-wide window puts the overlay at x 1834.
std::int32_t fps_right_margin(float frames_per_second) {
    if (frames_per_second < 9.9f) return 72;
    if (frames_per_second < 99.9f) return 79;
    if (frames_per_second < 999.9f) return 86;
    if (frames_per_second < 9999.9f) return 93;
    return 100;
}

glm::vec2 fps_window_position(glm::ivec2 window_size, std::int32_t right_margin) {
    return glm::vec2(float(window_size.x - right_margin), 0.0f);
}

DebugMenu::~DebugMenu() {
    // The window (and its GL context) outlives the menu: the renderer is older.
    if (!m_window) return;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
}

void DebugMenu::init(GLFWwindow* window, bool save_layout) {
    m_window = window;
    m_show_fps = false;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // With no ini file name ImGui neither loads nor saves its window layout.
    if (!save_layout) io.IniFilename = nullptr;
    // This ImGui build has no docking or multi-viewport support.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 0.0f;
    ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w = 1.0f;
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init();
    io.DisplaySize = ImVec2(1000.0f, 1000.0f);
}

void DebugMenu::begin_frame() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
}

void DebugMenu::tick(Engine& engine) {
    // The pointer is refreshed each frame from the engine, so the checkbox writes straight into
    // the renderer's flag.
    m_map_culling = &engine.m_renderer.m_cull_map;
    tick_windows();
}

void DebugMenu::tick_windows() {
    KEL_PROFILE_SCOPE("DebugMenu");
    glfwGetWindowPos(m_window, &m_window_position.x, &m_window_position.y);
    // Read every frame so the overlay follows resizes.
    glfwGetWindowSize(m_window, &m_window_size.x, &m_window_size.y);

    // Read through Input, whose sticky keys keep a tap that fell between two
    // polls; this ImGui version's key state misses such taps.
    if (Input::key_released(Key::F4)) m_show_fps = !m_show_fps;
    if (!m_show_fps) return;

    const float fps = ImGui::GetIO().Framerate;
    // NoTitleBar | NoMove | NoBackground (docking is not available here).
    ImGui::Begin("FPS menu", &m_show_fps, m_fps_window_flags | 0x85);
    const glm::vec4 colour = fps_text_colour(fps);
    const glm::vec2 position = fps_window_position(m_window_size, fps_right_margin(fps));
    // Positioned every frame, since the margin changes as the frame rate gains or loses digits.
    ImGui::SetWindowPos(ImVec2(position.x, position.y), 0);
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(colour.r, colour.g, colour.b, colour.a));
    ImGui::Text("FPS: %0.1f", double(fps));
    ImGui::PopStyleColor(1);
    if (m_map_culling) ImGui::Checkbox("Cull", m_map_culling);
    ImGui::End();
}

void DebugMenu::end_frame() {
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace kel
