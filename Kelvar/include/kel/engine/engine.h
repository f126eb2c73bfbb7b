#pragma once
// The one object that owns every engine service and drives the frame.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kel/sound/audio_manager.h"
#include "kel/engine/background_compile.h"
#include "kel/engine/debug_menu.h"
#include "kel/platform/ini_file.h"
#include "kel/engine/map_source_watch.h"
#include "kel/collision/collision_drawer.h"
#include "kel/graphics/renderer.h"
#include "kel/resources/resource_manager.h"
#include "kel/world/world.h"

namespace kel {

// The billboard quad every billboard is drawn with; loaded during start-up.
extern ResourceHandle m_billboard_mesh;

// Stick direction bits of the gamepad (vertical axes are positive downwards).
enum StickDirection : std::int32_t {
    LEFT_STICK_DOWN = 1,
    LEFT_STICK_UP = 2,
    RIGHT_STICK_DOWN = 4,
    RIGHT_STICK_UP = 8,
};
std::int32_t stick_directions(float left_vertical, float right_vertical);

// Frame-time rule: the measured duration of the previous frame's work, clamped to 0.1 s.
inline constexpr float kFirstFrameTime = 0.0001f;
inline constexpr float kMaxFrameTime = 0.1f;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void start(const std::string& config_path);
    void set_game_functions(GameBeginPlay begin_play, GameTick tick);
    void run();

    void tick_engine(float dt);
    void tick_game(float dt);
    void render_engine(float dt);
    void render_game();
    void update_ui();

    // A menu just built starts at its first button in keyboard and gamepad mode,
    // and with no button selected in mouse mode.
    void reset_menu_selection() { m_menu_selection = m_menu_mouse_mode ? -1 : 0; }

    void request_map_change(std::string path);
    void process_pending_map();
    bool compile_map(const std::string& path);
    void recompile_current_map();
    // Once a frame: starts a background compile on a settled save of the running
    // map's source, and acts on its end (the new map at the end of the frame, or
    // the tools' complaints on screen).
    void reload_on_save(float dt);

    bool m_draw_collision = false;
    IniStructure m_config;
    std::uint8_t* m_memory = nullptr;
    ResourceManager m_resource_manager;
    Renderer m_renderer;
    bool m_should_close = false;
    bool m_engine_has_started = false;
    bool m_game_paused = false;
    std::int32_t m_menu_selection = -1;
    bool m_menu_mouse_mode = true;
    std::int32_t m_previous_stick_directions = 0;
    std::int32_t m_stick_directions = 0;
    World m_world;
    DebugMenu m_debug_menu;
    CollisionDrawer m_collision_drawer;
    AudioManager m_audio_manager;
    void (*m_create_pause_menu)(World&) = nullptr;
    void (*m_create_in_game_menu)(World&) = nullptr;
    void (*m_refresh_hud)(entt::registry&) = nullptr;
    void (*m_clear_ui)(Engine&) = nullptr;
    // Called every frame after the UI, paused or not: the game's keys that also work
    // over its menus.
    void (*m_game_keys)(Engine&) = nullptr;
    bool m_map_change_pending = false;
    std::string m_pending_map_path;
    // Told, once a map switch has settled, what went wrong with the requested map: a
    // failed compile (the earlier compiled file may still have loaded) or a failed
    // load (the running map stays, and m_pending_map_path names it again).
    void (*m_show_map_problem)(Engine&, const std::string& message) = nullptr;

    // Reload on save: while a level whose source (".map") lies beside its compiled
    // file runs, saving the source compiles it in the background and swaps the new
    // map in between two frames.
    bool m_reload_on_save = true;
    // Called just before a rebuilt map replaces the running one, so that the game
    // can keep its player where he stands.
    void (*m_keep_player_over_reload)(Engine&) = nullptr;
    // Shows the tools' complaints about a save over the running level, to stay
    // until the next good compile brings its new level in.
    void (*m_show_compile_problems)(Engine&, const std::string& text) = nullptr;
    MapSourceWatch m_source_watch;
    BackgroundCompile m_background_compile;
    // While the running map leaks: the way out qbsp found, drawn as lines in the world.
    std::vector<glm::vec3> m_leak_path;
    // Submits the leak's way out, if any, as red lines through the collision drawer (each frame).
    void draw_leak_path();

    // Seams for tests and tools: the clock the loop measures frames with
    // (nanoseconds), the folder of the map tools, and an observer of the frame's steps.
    std::function<std::int64_t()> m_clock;
    std::string m_map_tools_dir;
    // Maps under this folder are never compiled, so nothing is written there (an installed
    // game's own folder, its working directory); their compiled files are loaded as they are,
    // and the debug menu keeps no layout file. Empty: no such folder. Set before `start`.
    std::string m_read_only_folder;
    std::function<void(const char* step)> m_frame_observer;

private:
    void toggle_pause();
    // Presses the live EscapeButton of the screen, if it has one.
    bool press_escape_button();
    // Places the audio listener at the current camera.
    void listen_from_camera();
    // R while no map is loaded: recompile the pending map's source and load it.
    void recompile_on_request_without_map();
    void report_map_problem(const std::string& message);
    // False (and says why) for a map source under m_read_only_folder.
    bool may_compile(const std::string& path) const;
    // Watches the source of the running map, or stops, as the map and the setting say.
    void follow_map_source();
    // Adds the texture archives the watched source names to the watch.
    void watch_texture_archives();
    void show_compile_problems(const std::string& text);

    // The map and setting the watch was set up for.
    std::string m_watched_map;
    bool m_watch_enabled = false;
    // Measures of the last reload, for the log: the clock times of the save, of the
    // compile's start and of its end, and the longest frame while it ran.
    std::int64_t m_reload_save_time = 0;
    std::int64_t m_reload_compile_start = 0;
    std::int64_t m_reload_compile_end = 0;
    enum class ReloadStage { None, Requested, Loaded };
    ReloadStage m_reload_stage = ReloadStage::None;
    float m_longest_compile_frame = 0.0f;
    std::string m_compile_warnings;
    void observe(const char* step) {
        if (m_frame_observer) m_frame_observer(step);
    }
};

}  // namespace kel
