/*
 * Drives the program: the constructor wires the renderer, world and audio to one resource manager,
 * start brings the systems up from a configuration file, and run loops tick_engine with a
 * measured, capped frame time. Each frame reads input, handles pausing and UI, runs the game
 * systems, then audio and rendering. Map changes are only requested during a frame and applied by
 * process_pending_map at its end. With reload on save, the map source and texture archives are
 * watched, a save is compiled in the background, and a successful compile requests the new map.
 */
#include "kel/engine/engine.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <utility>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "kel/core/log.h"
#include "kel/core/profile.h"
#include "kel/ecs/components.h"
#include "kel/ecs/systems.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/platform/input.h"
#include "kel/engine/map_compilation.h"
#include "kel/engine/map_source_archives.h"
#include "kel/platform/stack_allocator.h"
#include "kel/graphics/scene_submission.h"
#include "kel/ui/ui_components.h"
#include "kel/ui/ui_text.h"
#include "kel/ui/ui_utils.h"

namespace kel {

// Shared by start, which loads the quad mesh, and render_game, which hands it to the world
// submission for billboards.
ResourceHandle m_billboard_mesh;

namespace {

constexpr float kStickThreshold = 0.171875f;
constexpr std::int32_t kFallbackWidth = 1280;
constexpr std::int32_t kFallbackHeight = 720;

std::int64_t steady_nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Window size from the configuration; a missing or non-numeric value falls back
// to 1280 x 720 with a warning, so a damaged file still opens a window.
std::int32_t configured_size(IniStructure& config, const char* key, std::int32_t fallback) {
    const std::string& text = config["window"][key];
    const std::optional<int> value = parse_ini_int(text);
    if (!value || *value <= 0) {
        log_format(LOG_WARNING, "Window %s \"%s\" is not a positive number; using %d", key, text.c_str(),
                   fallback);
        return fallback;
    }
    return *value;
}

std::string joined_lines(const std::vector<std::string>& lines) {
    std::string text;
    // Lines are joined with a newline between them and none after the last; no lines give an empty
    // string.
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace

// Positive vertical values count as down and negative as up; values within the threshold either
// way set no bit. A left stick at -0.5 with the right at rest gives only LEFT_STICK_UP.
std::int32_t stick_directions(float left_vertical, float right_vertical) {
    std::int32_t bits = 0;
    if (left_vertical > kStickThreshold) bits |= LEFT_STICK_DOWN;
    if (left_vertical < -kStickThreshold) bits |= LEFT_STICK_UP;
    if (right_vertical > kStickThreshold) bits |= RIGHT_STICK_DOWN;
    if (right_vertical < -kStickThreshold) bits |= RIGHT_STICK_UP;
    return bits;
}

// Members are built in declaration order, so m_resource_manager must be declared before the
// members that take it here.
Engine::Engine()
    : m_renderer(m_resource_manager),
      m_world(&m_resource_manager, &m_renderer),
      m_audio_manager(&m_resource_manager),
      m_clock(steady_nanoseconds),
      m_map_tools_dir(kMapToolsDir) {}

Engine::~Engine() = default;

void Engine::start(const std::string& config_path) {
    if (m_engine_has_started) {
        log(LOG_ERROR, "Engine already started");
        return;
    }
    log(LOG_INFO, "Starting engine...");

    log(LOG_INFO, "Starting memory...");
    m_memory = MemoryManager::get().main_arena().buffer();

    log(LOG_INFO, "Loading ini file...");
    read_ini_file(config_path, m_config);
    // Each failure returns before m_engine_has_started is set, so run refuses to loop on a
    // half-started engine.
    if (m_config.empty()) {
        log(LOG_ERROR, "Error loading ini file");
        return;
    }

    log(LOG_INFO, "Starting renderer...");
    const std::int32_t width = configured_size(m_config, "width", kFallbackWidth);
    const std::int32_t height = configured_size(m_config, "height", kFallbackHeight);
    if (!m_renderer.init(width, height)) {
        log(LOG_ERROR, "Could not open the window; the engine cannot start");
        return;
    }

    log(LOG_INFO, "Starting input...");
    // Input needs the window, so it can only start after the renderer.
    Input::init(m_renderer.m_window);

    log(LOG_INFO, "Starting debug menu...");
    // The ImGui layout is saved only when no read-only folder is set.
    m_debug_menu.init(m_renderer.m_window, m_read_only_folder.empty());

    log(LOG_INFO, "Setting audio system...");
    m_resource_manager.set_audio_manager(&m_audio_manager);

    log(LOG_INFO, "Loading startup map...");
    // Only queued here; run loads it through process_pending_map before the first frame.
    request_map_change(m_config["game"]["map"]);

    log(LOG_INFO, "Loading billboard mesh...");
    m_billboard_mesh = m_world.load_asset("assets/meshes/quad.obj", ResourceType::Mesh, false);

    log(LOG_INFO, "Loading collision renderer...");
    m_collision_drawer.m_renderer = &m_renderer;

    log(LOG_INFO, "Loading ui numbers...");
    load_number_textures(m_world);

    log(LOG_INFO, "Loading ui font...");
    load_font_textures(m_world);

    m_engine_has_started = true;
    log(LOG_INFO, "Engine startup complete!");
}

void Engine::set_game_functions(GameBeginPlay begin_play, GameTick tick) {
    // A null function leaves the game's earlier one in place.
    if (begin_play) m_world.set_begin_play(begin_play, this);
    if (tick) m_world.set_tick(tick, this);
}

void Engine::run() {
    if (!m_engine_has_started) {
        log(LOG_ERROR, "The engine has not started; not running");
        return;
    }
    m_renderer.update_inverse_internal_size();
    process_pending_map();

    // The first frame has no measured time, so it uses kFirstFrameTime. Later frames pass the time
    // of the previous tick, capped at kMaxFrameTime so a long stall such as a map load does not
    // become one huge step.
    float dt = kFirstFrameTime;
    bool first_frame = true;
    while (!m_should_close) {
        KEL_PROFILE_FRAME("Frame");
        if (first_frame) KEL_PROFILE_THREAD("MainThread");
        first_frame = false;

        const std::int64_t t0 = m_clock();
        tick_engine(std::min(kMaxFrameTime, dt));
        const std::int64_t t1 = m_clock();
        // The clock counts nanoseconds: 16,666,667 of them give a dt of about 0.0167 seconds.
        dt = static_cast<float>(t1 - t0) / 1e9f;

        m_should_close = m_should_close || m_renderer.window_should_close();
    }
}

void Engine::tick_engine(float dt) {
    {
        KEL_PROFILE_SCOPE("Renderer::begin_frame");
        m_renderer.begin_frame();
    }
    observe("begin_frame");
    m_debug_menu.begin_frame();
    observe("debug_menu_begin");
    Input::update();
    observe("input");

    toggle_pause();
    observe("pause_toggle");

    // The previous directions are kept so a change between frames can be seen.
    m_previous_stick_directions = m_stick_directions;
    m_stick_directions = stick_directions(Input::gamepad_stick(0).y, Input::gamepad_stick(1).y);

    update_ui();
    observe("update_ui");
    if (m_game_keys) m_game_keys(*this);
    recompile_on_request_without_map();
    reload_on_save(dt);

    tick_game(dt);

    // Runs after tick_game, so entities marked by lifetime_system this frame are gone before audio
    // and rendering.
    death_system(m_world.m_registry);
    observe("death_system");
    // After the game tick, so the listener sits where the camera moved to this frame.
    listen_from_camera();
    m_audio_manager.update();
    observe("audio_update");

    render_engine(dt);

    m_debug_menu.end_frame();
    observe("debug_menu_end");
    {
        KEL_PROFILE_SCOPE("Renderer::end_frame");
        m_renderer.end_frame();
    }
    observe("end_frame");
    if (m_reload_stage == ReloadStage::Loaded) {
        m_reload_stage = ReloadStage::None;
        const std::int64_t now = m_clock();
        // The compile frame length is in seconds and the clock in nanoseconds, hence 1e3 for one
        // and 1e6 for the others to print milliseconds.
        log_format(LOG_INFO,
                   "Reload: %.1f ms from the save to the first frame of the new map (settling %.1f ms, compile "
                   "%.1f ms, load and first frame %.1f ms); longest frame while compiling %.1f ms",
                   double(now - m_reload_save_time) / 1e6, double(m_reload_compile_start - m_reload_save_time) / 1e6,
                   double(m_reload_compile_end - m_reload_compile_start) / 1e6,
                   double(now - m_reload_compile_end) / 1e6, double(m_longest_compile_frame) * 1e3);
    }

    // Map changes requested during the frame take effect here, between frames.
    process_pending_map();
}

void Engine::toggle_pause() {
    const bool trigger =
        Input::key_pressed(Key::Escape) || Input::gamepad_button_released(GamepadButton::Start);
    if (!trigger) return;

    entt::registry& registry = m_world.m_registry;
    const bool has_pause_menu = !registry.view<PauseMenu>().empty();
    const bool has_in_game_menu = !registry.view<InGameMenu>().empty();
    // Escape pauses only from the in-game screen with no pause menu up, and resumes only from the
    // pause menu. Anywhere else it acts as the current screen's escape button.
    if (!m_game_paused && !has_pause_menu && has_in_game_menu) {
        m_clear_ui(*this);
        m_game_paused = true;
        Input::set_cursor_mode(CURSOR_NORMAL);
        m_create_pause_menu(m_world);
    } else if (m_game_paused && has_pause_menu) {
        m_game_paused = false;
        Input::set_cursor_mode(CURSOR_DISABLED);
        m_clear_ui(*this);
        m_create_in_game_menu(m_world);
        m_refresh_hud(registry);
    } else {
        press_escape_button();
    }
}

bool Engine::press_escape_button() {
    entt::registry& registry = m_world.m_registry;
    // Only the first live escape button is pressed; true is returned even when the button has no
    // handler.
    for (const entt::entity entity : registry.view<EscapeButton, ClickableComponent>(entt::exclude<DeathComponent>)) {
        // A copy: the handler usually clears the screen this button belongs to.
        const std::function<void(Engine&)> on_click = registry.get<ClickableComponent>(entity).on_click;
        if (on_click) on_click(*this);
        return true;
    }
    return false;
}

void Engine::tick_game(float dt) {
    KEL_PROFILE_SCOPE("Engine::tick_game");
    // While paused no game system runs, so nothing moves, expires or starts a sound.
    if (m_game_paused) return;
    entt::registry& registry = m_world.m_registry;
    audio_player_system(registry, m_audio_manager);
    observe("audio_player_system");
    // The controller sets velocities that velocity_system then applies in the same frame.
    character_controller_system(registry, m_world.m_collision_world, m_world.m_cursor_locked, dt,
                                device_character_input());
    observe("character_controller_system");
    velocity_system(registry, dt);
    observe("velocity_system");
    m_world.tick(dt);
    observe("world_tick");
    lifetime_system(registry, dt);
    observe("lifetime_system");
}

void Engine::listen_from_camera() {
    const entt::registry& registry = m_world.m_registry;
    const entt::entity camera = m_world.get_camera();
    // Without a camera with a transform the listener stays where it was.
    if (camera == entt::null || !registry.valid(camera)) return;
    if (const auto* eye = registry.try_get<TransformComponent>(camera)) {
        m_audio_manager.set_listener(eye->position, eye->rotation);
    }
}

void Engine::render_engine(float dt) {
    KEL_PROFILE_SCOPE("Engine::render_engine");
    render_game();
    observe("render_game");
    if (m_draw_collision) m_world.m_collision_world.debug_draw(&m_collision_drawer);
    draw_leak_path();
    {
        KEL_PROFILE_SCOPE("Renderer::tick");
        m_renderer.tick(dt);
    }
    observe("renderer_tick");
    m_debug_menu.tick(*this);
    observe("debug_menu_tick");
}

void Engine::render_game() {
    KEL_PROFILE_SCOPE("Engine::render_game");
    // The lock flag is set here and read by character_controller_system on the next frame, since
    // tick_game runs before rendering.
    m_world.m_cursor_locked = Input::get_cursor_mode() == CURSOR_DISABLED;

    entt::registry& registry = m_world.m_registry;
    const entt::entity camera = m_world.get_camera();
    // No map yet, or the start-up map failed: there is nothing to look through.
    if (camera == entt::null || !registry.valid(camera) ||
        !registry.all_of<TransformComponent, CameraComponent>(camera)) {
        return;
    }
    const TransformComponent& eye = registry.get<TransformComponent>(camera);
    // Forward is local +Y and up local +Z, the same axes the character controller turns.
    const glm::vec3 forward = eye.rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 up = eye.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    m_renderer.set_view(glm::lookAtRH(eye.position, eye.position + forward, up));
    m_renderer.set_projection(registry.get<CameraComponent>(camera).projection);

    submit_world_render_components(registry, m_renderer, eye.position, m_billboard_mesh);
    for (auto [entity, ui] : registry.view<UIComponent>().each()) {
        (void)entity;
        m_renderer.add_ui_image(ui.top_left, ui.bottom_right, ui.layer, ui.texture);
    }
    submit_point_lights(registry, m_renderer);
}

void Engine::request_map_change(std::string path) {
    m_map_change_pending = true;
    // An empty path keeps the previous pending path, so it reloads the same map.
    if (!path.empty()) m_pending_map_path = std::move(path);
}

void Engine::process_pending_map() {
    if (!m_map_change_pending) return;
    m_map_change_pending = false;

    // The request is already cleared, so a rejected path is dropped rather than retried next
    // frame.
    if (m_pending_map_path.size() <= 3) {
        log_format(LOG_WARNING, "pending map path [%s] does not make sense", m_pending_map_path.c_str());
        return;
    }
    std::string problem;
    if (is_map_source_path(m_pending_map_path)) {
        // A source that fails to compile still goes on to its compiled file, if one exists, with
        // the problem reported after loading.
        if (may_compile(m_pending_map_path)) kel::compile_map(m_pending_map_path, m_map_tools_dir, &problem);
        m_pending_map_path = map_path_base(m_pending_map_path) + "bsp";
    }
    if (!is_compiled_map_path(m_pending_map_path)) {
        log_format(LOG_WARNING, "trying to load an invalid map path: [%s]", m_pending_map_path.c_str());
        return;
    }
    // A new level drops every screen of the old one; its own menus start afresh
    // rather than at the button last selected on the old screen.
    if (m_world.load_map(m_pending_map_path)) {
        m_audio_manager.stop_all();
        reset_menu_selection();
        m_world.start_map();
        if (m_reload_stage == ReloadStage::Requested) m_reload_stage = ReloadStage::Loaded;
        // std::exchange empties the stored warnings, so they are shown for one load only.
        if (!m_compile_warnings.empty()) show_compile_problems(std::exchange(m_compile_warnings, {}));
        // An earlier compiled file stood in for a source that no longer compiles.
        if (!problem.empty()) report_map_problem(problem);
        return;
    }
    m_reload_stage = ReloadStage::None;
    if (problem.empty()) problem = "Could not load " + m_pending_map_path;
    if (!m_world.has_map()) {
        // No level runs (the start-up map failed, or a reload lost the map): the
        // game's menu over an empty scene, so the player can quit or the map be
        // mended and recompiled with R.
        m_audio_manager.stop_all();
        reset_menu_selection();
        m_world.start_without_map();
    } else {
        // The running level stays, and reloads (Restart, Main menu) mean it again.
        m_pending_map_path = m_world.current_map_path();
    }
    report_map_problem(problem);
}

void Engine::report_map_problem(const std::string& message) {
    // Without a handler the message is dropped.
    if (m_show_map_problem) m_show_map_problem(*this, message);
}

bool Engine::compile_map(const std::string& path) { return kel::compile_map(path, m_map_tools_dir); }

bool Engine::may_compile(const std::string& path) const {
    // Compiling is allowed whenever no read-only folder is set or the path lies outside it.
    if (m_read_only_folder.empty() || !path_lies_in(path, m_read_only_folder)) return true;
    log_format(LOG_INFO, "%s is one of the installed game's own maps: its compiled file is played as it is",
               path.c_str());
    return false;
}

void Engine::recompile_current_map() {
    // R starts over from the source as it is now: a save being compiled is dropped.
    m_background_compile.cancel();
    // An installed map is not compiled; it is only reloaded as it stands.
    if (!may_compile(m_pending_map_path)) {
        request_map_change(m_pending_map_path);
        return;
    }
    std::string problem;
    if (kel::compile_map(m_pending_map_path, m_map_tools_dir, &problem)) {
        request_map_change(m_pending_map_path);
    } else {
        report_map_problem(problem);
    }
}

void Engine::recompile_on_request_without_map() {
    // The game reads its reload key only while a level plays; without a map the
    // menu is all there is, and R must still bring a mended map in.
    if (m_world.has_map() || m_pending_map_path.size() <= 3) return;
    if (Input::key_pressed(Key::R)) recompile_current_map();
}

void Engine::draw_leak_path() {
    if (m_collision_drawer.m_renderer == nullptr) return;
    const btVector3 red(1.0f, 0.1f, 0.1f);
    // Consecutive points are joined in red; a path of fewer than two points draws nothing.
    for (std::size_t i = 1; i < m_leak_path.size(); ++i) {
        const glm::vec3& from = m_leak_path[i - 1];
        const glm::vec3& to = m_leak_path[i];
        m_collision_drawer.drawLine(btVector3(from.x, from.y, from.z), btVector3(to.x, to.y, to.z), red);
    }
}

void Engine::show_compile_problems(const std::string& text) {
    if (m_show_compile_problems) m_show_compile_problems(*this, text);
}

void Engine::follow_map_source() {
    const std::string map = m_world.has_map() ? m_world.current_map_path() : std::string();
    // Runs every frame, but only acts when the map or the reload-on-save setting has changed since
    // the last call.
    if (map == m_watched_map && m_reload_on_save == m_watch_enabled) return;
    m_watched_map = map;
    m_watch_enabled = m_reload_on_save;
    // Any change drops the old leak path, compile and watch before a new watch is set up.
    m_leak_path.clear();
    m_background_compile.cancel();
    m_source_watch.stop();
    if (!m_reload_on_save || !is_compiled_map_path(map)) return;
    const std::string source = map_path_base(map) + "map";
    std::error_code error;
    // The error_code overload reports a missing file as false rather than throwing.
    if (!std::filesystem::is_regular_file(source, error)) return;
    // The installed game's own maps are played as shipped: nothing is compiled under its prefix.
    if (!m_read_only_folder.empty() && path_lies_in(source, m_read_only_folder)) return;
    if (!m_source_watch.watch(source)) return;
    log_format(LOG_INFO, "Watching %s for saves", source.c_str());
    watch_texture_archives();
}

void Engine::watch_texture_archives() {
    // Archives the compiler may read, whether they exist yet or not: a save of any
    // of them changes the map's textures as a save of the source does.
    for (const std::string& archive : texture_archives_of_source(m_source_watch.source_path())) {
        if (m_source_watch.also_watch(archive)) log_format(LOG_INFO, "Watching %s for saves", archive.c_str());
    }
}

void Engine::reload_on_save(float dt) {
    // Called first so the watch already follows a map loaded at the end of the last frame.
    follow_map_source();
    if (!m_source_watch.watching()) return;
    const std::int64_t now = m_clock();
    const bool settled = m_source_watch.poll(now);
    // A newer save makes the running compile pointless: it stops at once, and its
    // map never comes in.
    if (m_source_watch.save_pending() && m_background_compile.running()) m_background_compile.cancel();
    if (settled) {
        // Timing for the reload log starts from the save itself, not from when it settled.
        m_reload_save_time = m_source_watch.last_save_time();
        m_reload_compile_start = now;
        m_longest_compile_frame = 0.0f;
        log_format(LOG_INFO, "%s or its texture archives saved: compiling it", m_source_watch.source_path().c_str());
        // The save may have named other archives.
        watch_texture_archives();
        m_background_compile.start(m_source_watch.source_path(), m_map_tools_dir);
    }
    // dt here is the previous frame's time, so this records the longest frame spent while the
    // compile ran.
    if (m_background_compile.running()) m_longest_compile_frame = std::max(m_longest_compile_frame, dt);

    switch (m_background_compile.poll()) {
        case BackgroundCompile::State::Succeeded:
            // Called before the new map is requested, while the old level's player is still there.
            if (m_keep_player_over_reload) m_keep_player_over_reload(*this);
            // Warnings are held until the new map has loaded, and process_pending_map shows them
            // then.
            m_compile_warnings = joined_lines(m_background_compile.problems());
            m_leak_path = m_background_compile.leak_path();
            m_reload_compile_end = m_clock();
            request_map_change(m_background_compile.compiled_path());
            m_reload_stage = ReloadStage::Requested;
            break;
        case BackgroundCompile::State::Failed:
            show_compile_problems(joined_lines(m_background_compile.problems()));
            // A failed compile without a new leak path keeps the one already drawn.
            if (!m_background_compile.leak_path().empty()) m_leak_path = m_background_compile.leak_path();
            break;
        case BackgroundCompile::State::Idle:
        case BackgroundCompile::State::Running:
            break;
    }
}

}  // namespace kel
