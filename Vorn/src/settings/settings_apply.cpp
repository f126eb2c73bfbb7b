// Applying the player's settings to the engine while the game runs.
#include "settings/settings_apply.h"

#include <optional>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/trigonometric.hpp>

#include "kel/core/log.h"
#include "kel/ecs/components.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/ecs/systems/look_settings.h"
#include "kel/engine/engine.h"
#include "kel/platform/ini_file.h"
#include "kel/sound/volume_mix.h"
#include "kel/graphics/display_options.h"

namespace vorn {
namespace {

// A function-local static, built on first use. It holds default-constructed Settings until
// load_and_apply_settings assigns the loaded ones, and current_settings hands out a reference to
// it.
Settings& settings_in_force() {
    static Settings settings;
    return settings;
}

// The windowed size of Game.ini, for leaving full screen.
std::int32_t window_size(kel::Engine& engine, const char* key, std::int32_t fallback) {
    // A missing, non-numeric, zero or negative entry gives the fallback, so with no usable width
    // in Game.ini the windowed width is 1280.
    const std::optional<int> value = kel::parse_ini_int(engine.m_config["window"][key]);
    return value && *value > 0 ? *value : fallback;
}

}  // namespace

const Settings& current_settings() { return settings_in_force(); }

std::string& settings_file_path() {
    // Computed on the first call only. The returned reference lets a test point it elsewhere
    // before settings are loaded or saved.
    static std::string path = default_settings_path();
    return path;
}

glm::mat4 player_projection(const Settings& settings) {
    // glm::perspectiveRH_NO takes the vertical angle in radians, so 80 degrees becomes about
    // 1.396. The aspect ratio is fixed at 16:9, depth maps to the -1..1 clip range, and the near
    // and far planes sit at 0.1 and 5000.
    return glm::perspectiveRH_NO(glm::radians(float(settings.field_of_view)), 1.7777778f, 0.1f, 5000.0f);
}

void load_and_apply_settings(kel::Engine& engine) {
    if (settings_file_path().empty()) {
        kel::log(kel::LOG_WARNING,
                 "Neither XDG_CONFIG_HOME nor HOME names an absolute folder: settings changes will not be kept");
    }
    settings_in_force() = load_settings(engine.m_config["settings"], settings_file_path());
    apply_settings(engine, settings_in_force());
    // At start the loaded setting decides whether the frame-rate window shows; later, only a
    // change of that setting does, through change_settings.
    engine.m_debug_menu.m_show_fps = settings_in_force().show_frame_rate;
}

void change_settings(kel::Engine& engine, const Settings& settings) {
    // F4 shows and hides the frame rate for the session; only a change of the
    // setting itself overrides that choice.
    if (settings.show_frame_rate != settings_in_force().show_frame_rate) {
        // The comparison must come before the assignment below, because afterwards the two values
        // would always be equal.
        engine.m_debug_menu.m_show_fps = settings.show_frame_rate;
    }
    settings_in_force() = settings;
    apply_settings(engine, settings);
    // Without a folder for the file the player was told so once, at start.
    if (!settings_file_path().empty()) save_settings(settings, settings_file_path());
}

void apply_settings(kel::Engine& engine, const Settings& settings) {
    // Percentages become factors: 100 gives 1.0 and 25 gives 0.25.
    kel::look_settings() = {float(settings.mouse_sensitivity) / 100.0f, float(settings.gamepad_sensitivity) / 100.0f,
                            settings.invert_look};

    entt::registry& registry = engine.m_world.m_registry;
    for (auto [entity, controller] : registry.view<kel::CharacterController>().each()) {
        (void)entity;
        // Only cameras referenced by a character controller get the new projection. A controller
        // whose camera entity is gone, or lacks a CameraComponent, is skipped.
        if (!registry.valid(controller.camera)) continue;
        if (auto* camera = registry.try_get<kel::CameraComponent>(controller.camera)) {
            camera->projection = player_projection(settings);
        }
    }

    kel::volume_mix() = {float(settings.master_volume) / 100.0f, float(settings.music_volume) / 100.0f,
                         float(settings.effects_volume) / 100.0f};
    // apply_volume_mix takes only the audio manager, so volume_mix has to be filled in before it
    // is called.
    kel::apply_volume_mix(engine.m_audio_manager);

    kel::set_picture_height(engine.m_renderer, settings.picture_height);
    // The Game.ini window size, 1280 by 720 when missing, is passed on every call, whether or not
    // fullscreen is on.
    kel::set_fullscreen(engine.m_renderer, settings.fullscreen, window_size(engine, "width", 1280),
                        window_size(engine, "height", 720));
    kel::set_vsync(engine.m_renderer, settings.vsync);
    engine.m_reload_on_save = settings.reload_on_save;
}

}  // namespace vorn
