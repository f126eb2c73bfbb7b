// soak: plays the first level for a long time with scripted random input (walking, looking,
// jumping, firing, changing guns, pausing and resuming, going back to the main menu and playing
// again, and starting over after a death), reloads the map every 30 seconds (a plain reload and a
// recompile from source in turn), and once a minute prints the resident memory, the arena's free
// bytes and the GL objects alive. Ends with a summary comparing the last report with the first
// one after a reload. Needs a display (run it under xvfb-run).
//
// Usage: soak [--minutes M] [--seed S] [--reload-seconds N] [--report-seconds N] [--main-menu-seconds N]
// Exit status: 0 finished without an unexpected error line, 1 otherwise, 2 could not start.
#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game_driver.h"
#include "kel/core/log.h"
#include "kel/ecs/components.h"
#include "kel/platform/input.h"
#include "kel/platform/stack_allocator.h"
#include "kel/ui/ui_components.h"
#include "levels/game_components.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double minutes = 30.0;
    unsigned seed = 1;
    double reload_seconds = 30.0;
    double report_seconds = 60.0;
    double main_menu_seconds = 95.0;
};

bool parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return false;
        if (arg == "--minutes") o.minutes = std::atof(v);
        else if (arg == "--seed") o.seed = unsigned(std::strtoul(v, nullptr, 0));
        else if (arg == "--reload-seconds") o.reload_seconds = std::atof(v);
        else if (arg == "--report-seconds") o.report_seconds = std::atof(v);
        else if (arg == "--main-menu-seconds") o.main_menu_seconds = std::atof(v);
        else return false;
        ++i;
    }
    return o.minutes > 0.0 && o.reload_seconds > 0.0 && o.report_seconds > 0.0 && o.main_menu_seconds > 0.0;
}

// Keys, buttons and the cursor as the script sets them; the engine reads them through Input.
// The window's size and cursor mode still go to the window itself.
class ScriptedInput final : public kel::InputBackend {
public:
    void set_key(int glfw_key, bool down) { m_keys.at(std::size_t(glfw_key)) = down; }
    void set_button(int button, bool down) { m_buttons.at(std::size_t(button)) = down; }
    void move_cursor(double dx, double dy) { m_x += dx, m_y += dy; }
    void place_cursor(double x, double y) { m_x = x, m_y = y; }
    void release_all() {
        m_keys.fill(false);
        m_buttons.fill(false);
    }

    bool key_down(GLFWwindow*, int key) override { return key >= 0 && key < int(m_keys.size()) && m_keys[key]; }
    bool mouse_button_down(GLFWwindow*, int button) override {
        return button >= 0 && button < int(m_buttons.size()) && m_buttons[button];
    }
    void cursor_position(GLFWwindow*, double* x, double* y) override { *x = m_x, *y = m_y; }
    void window_size(GLFWwindow* window, int* width, int* height) override {
        glfwGetWindowSize(window, width, height);
    }
    void set_cursor_mode(GLFWwindow* window, int mode) override { glfwSetInputMode(window, GLFW_CURSOR, mode); }
    void install_scroll_callback(GLFWwindow*) override {}
    bool joystick_present() override { return false; }
    const unsigned char* joystick_buttons(int* count) override { return *count = 0, nullptr; }
    const float* joystick_axes(int* count) override { return *count = 0, nullptr; }

private:
    std::array<bool, 349> m_keys{};
    std::array<bool, 8> m_buttons{};
    double m_x = 640.0, m_y = 360.0;
};

long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// GL names the driver hands out count up from 1 and, with this driver, are not reused: the debug
// menu makes and deletes a vertex array every frame, so after some thousand frames new ones are
// named far up. A fresh name of each kind marks how far up to count the live ones.
struct GlObjects {
    int textures = 0, buffers = 0, vertex_arrays = 0, framebuffers = 0, programs = 0;
    int total() const { return textures + buffers + vertex_arrays + framebuffers + programs; }
};

GLuint highest_gl_name() {
    GLuint texture = 0, buffer = 0, vertex_array = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glGenBuffers(1, &buffer);
    glGenVertexArrays(1, &vertex_array);
    glGenFramebuffers(1, &framebuffer);
    const GLuint program = glCreateProgram();
    const GLuint highest = std::max({texture, buffer, vertex_array, framebuffer, program});
    glDeleteTextures(1, &texture);
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vertex_array);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteProgram(program);
    return highest;
}

GlObjects count_gl_objects() {
    GlObjects n;
    const GLuint highest = highest_gl_name();
    for (GLuint name = 1; name < highest; ++name) {
        n.textures += glIsTexture(name) ? 1 : 0;
        n.buffers += glIsBuffer(name) ? 1 : 0;
        n.vertex_arrays += glIsVertexArray(name) ? 1 : 0;
        n.framebuffers += glIsFramebuffer(name) ? 1 : 0;
        n.programs += glIsProgram(name) ? 1 : 0;
    }
    return n;
}

struct Report {
    double minute = 0.0;
    long resident = 0;
    std::uint64_t arena_free = 0;
    GlObjects gl;
};

Report take_report(double minute) {
    Report r;
    r.minute = minute;
    r.resident = resident_kib();
    r.arena_free = kel::MemoryManager::get().main_arena().free_bytes();
    r.gl = count_gl_objects();
    std::printf("soak: %6.1f min  resident %8ld KiB  arena free %12" PRIu64
                "  GL textures %4d buffers %4d vertex arrays %4d framebuffers %3d programs %3d\n",
                r.minute, r.resident, r.arena_free, r.gl.textures, r.gl.buffers, r.gl.vertex_arrays,
                r.gl.framebuffers, r.gl.programs);
    std::fflush(stdout);
    return r;
}

class Soak {
public:
    Soak(vorn_tools::GameDriver& driver, ScriptedInput& input, unsigned seed)
        : m_driver(driver), m_input(input), m_rng(seed) {}

    // One frame of play with fresh random input now and then.
    void play_frame() {
        if (m_frames_left_in_action-- <= 0) choose_action();
        m_input.move_cursor(m_look_x, m_look_y);
        m_driver.frames(1);
        m_input.set_key(GLFW_KEY_SPACE, false);
        if (!menu_button("menu_to_main_menu_button_paused").empty()) recover_from_menu();
    }

    // Escape, a second in the pause menu, Escape again.
    void pause_and_resume() {
        tap(GLFW_KEY_ESCAPE);
        m_driver.frames(60);
        tap(GLFW_KEY_ESCAPE);
        m_driver.frames(5);
    }

    // Escape, then the main menu's button, then Play. True when both buttons were there.
    bool back_to_main_menu_and_play() {
        tap(GLFW_KEY_ESCAPE);
        m_driver.frames(5);
        if (!click("menu_to_main_menu_button_paused")) return false;
        m_driver.frames(30);
        const bool played = click("menu_start_game_button");
        m_driver.frames(10);
        return played && m_driver.player() != entt::null;
    }

private:
    void choose_action() {
        m_input.release_all();
        std::uniform_int_distribution<int> pick(0, 99);
        const int walk = pick(m_rng);
        if (walk < 70) m_input.set_key(walk % 2 ? GLFW_KEY_W : GLFW_KEY_S, true);
        if (pick(m_rng) < 40) m_input.set_key(pick(m_rng) % 2 ? GLFW_KEY_A : GLFW_KEY_D, true);
        if (pick(m_rng) < 30) m_input.set_key(GLFW_KEY_LEFT_SHIFT, true);
        if (pick(m_rng) < 20) m_input.set_key(GLFW_KEY_SPACE, true);
        if (pick(m_rng) < 35) m_input.set_button(GLFW_MOUSE_BUTTON_LEFT, true);
        if (pick(m_rng) < 8) kel::Input::scroll_callback(nullptr, 0.0, pick(m_rng) % 2 ? 1.0 : -1.0);  // change gun
        std::uniform_real_distribution<double> look(-6.0, 6.0);
        m_look_x = look(m_rng);
        m_look_y = look(m_rng) * 0.3;
        m_frames_left_in_action = 10 + pick(m_rng) / 2;
    }

    void tap(int key) {
        m_input.release_all();
        m_input.set_key(key, true);
        m_driver.frames(2);
        m_input.set_key(key, false);
        m_driver.frames(2);
    }

    // The rectangle of a menu button in window pixels, or empty.
    std::vector<double> menu_button(const char* name) {
        for (auto [entity, ui, button, entity_name] :
             m_driver.registry().view<kel::UIComponent, kel::ClickableComponent, kel::NameComponent>().each()) {
            (void)entity, (void)button;
            if (entity_name.name != name) continue;
            const glm::ivec2 window = m_driver.engine().m_renderer.get_window_size();
            const double width = window.x, height = window.y;
            const double x = ((ui.top_left.x + ui.bottom_right.x) * 0.5 + 1.0) * 0.5 * width;
            const double y = (1.0 - (ui.top_left.y + ui.bottom_right.y) * 0.5) * 0.5 * height;
            return {x, y};
        }
        return {};
    }

    // Hover, press and release over the button, as a player's click.
    bool click(const char* name) {
        const std::vector<double> at = menu_button(name);
        if (at.empty()) return false;
        m_input.release_all();
        m_input.place_cursor(at[0], at[1]);
        m_driver.frames(3);
        m_input.set_button(GLFW_MOUSE_BUTTON_LEFT, true);
        m_driver.frames(3);
        m_input.set_button(GLFW_MOUSE_BUTTON_LEFT, false);
        m_driver.frames(3);
        return true;
    }

    // A death (or a won level) leaves a menu up: back to the main menu and play again.
    void recover_from_menu() {
        ++m_menus_left;
        click("menu_to_main_menu_button_paused");
        m_driver.frames(30);
        click("menu_start_game_button");
        m_driver.frames(10);
    }

public:
    int menus_left() const { return m_menus_left; }

private:
    vorn_tools::GameDriver& m_driver;
    ScriptedInput& m_input;
    std::mt19937 m_rng;
    int m_frames_left_in_action = 0;
    double m_look_x = 0.0, m_look_y = 0.0;
    int m_menus_left = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fprintf(stderr, "usage: soak [--minutes M] [--seed S] [--reload-seconds N] [--report-seconds N] "
                             "[--main-menu-seconds N]\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::current_path(VORN_GAME_DIR, error);
    if (error) {
        std::fprintf(stderr, "soak: cannot enter %s\n", VORN_GAME_DIR);
        return 2;
    }
    int error_lines = 0;
    kel::set_log_sink([&error_lines](int level, std::string_view text) {
        if (level != kel::LOG_ERROR) return;
        ++error_lines;
        std::fprintf(stderr, "soak: error line: %.*s\n", int(text.size()), text.data());
    });

    vorn_tools::GameDriver driver("soak");
    if (!driver.start()) return 2;
    ScriptedInput input;
    kel::Input::set_backend(&input);
    Soak soak(driver, input, options.seed);

    const Clock::time_point start = Clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    double next_reload = options.reload_seconds, next_report = options.report_seconds;
    double next_pause = 20.0, next_main_menu = options.main_menu_seconds;
    int reloads = 0, main_menu_visits = 0, main_menu_failures = 0;
    take_report(0.0);
    Report first_reload, last_reload;
    while (seconds() < options.minutes * 60.0) {
        soak.play_frame();
        const double now = seconds();
        if (now >= next_reload) {
            // A plain reload and a recompile from source, in turn.
            if (reloads % 2 == 0) driver.engine().request_map_change("");
            else driver.engine().recompile_current_map();
            driver.frames(5);
            ++reloads;
            std::printf("soak: reload %d (%s)\n", reloads, reloads % 2 ? "plain" : "recompiled");
            last_reload = take_report(now / 60.0);
            if (reloads == 1) first_reload = last_reload;
            next_reload += options.reload_seconds;
        }
        if (now >= next_pause) {
            soak.pause_and_resume();
            next_pause += 20.0;
        }
        if (now >= next_main_menu) {
            ++main_menu_visits;
            if (!soak.back_to_main_menu_and_play()) ++main_menu_failures;
            next_main_menu += options.main_menu_seconds;
        }
        if (now >= next_report) {
            take_report(now / 60.0);
            next_report += options.report_seconds;
        }
    }
    take_report(seconds() / 60.0);
    const double resident_change =
        first_reload.resident
            ? 100.0 * double(last_reload.resident - first_reload.resident) / double(first_reload.resident)
            : 0.0;
    std::printf("soak: %.1f min, %d reloads, %d trips to the main menu (%d failed), %d menus after a death or "
                "win, %d error lines\n",
                seconds() / 60.0, reloads, main_menu_visits, main_menu_failures, soak.menus_left(), error_lines);
    std::printf("soak: first reload -> last reload: arena free %" PRIu64 " -> %" PRIu64
                ", GL objects %d -> %d, resident %+.1f %%\n",
                first_reload.arena_free, last_reload.arena_free, first_reload.gl.total(), last_reload.gl.total(),
                resident_change);
    return error_lines == 0 && main_menu_failures == 0 ? 0 : 1;
}
