#pragma once
// Developer overlay drawn with Dear ImGui over the presented picture: a
// frame-rate counter at the top-right corner of the window, toggled with F4,
// with a switch under it that turns the map's culling off for comparison.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

struct GLFWwindow;

namespace kel {

class Engine;

// Text colour of the counter: green from 60, yellow from 30, else red.
glm::vec4 fps_text_colour(float frames_per_second);
// Distance of the counter from the window's right edge, wider for longer numbers.
std::int32_t fps_right_margin(float frames_per_second);
// Top-left of the counter in ImGui coordinates. Without multi-viewport support
// these are window coordinates, so the window's screen position plays no part.
glm::vec2 fps_window_position(glm::ivec2 window_size, std::int32_t right_margin);

class DebugMenu {
public:
    DebugMenu() = default;
    ~DebugMenu();
    DebugMenu(const DebugMenu&) = delete;
    DebugMenu& operator=(const DebugMenu&) = delete;

    // Without `save_layout`, ImGui keeps no imgui.ini in the working directory (the folder
    // may not be the game's to write, as when installed).
    void init(GLFWwindow* window, bool save_layout = true);
    void begin_frame();
    void tick(Engine& engine);  // tick_windows() with the renderer's culling switch
    void tick_windows();
    void end_frame();

    glm::ivec2 m_window_position{0, 0};
    glm::ivec2 m_window_size{0, 0};
    bool m_show_fps = false;
    GLFWwindow* m_window = nullptr;
    std::int32_t m_fps_window_flags = 0x168;
    // The renderer's map-culling switch, shown as a box under the counter (none: no box).
    bool* m_map_culling = nullptr;
};

}  // namespace kel
