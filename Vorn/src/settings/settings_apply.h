#pragma once
// The settings in force: loaded once at start, changed by the settings screen,
// applied to the running game at once and saved to the player's file.
#include <string>

#include <glm/mat4x4.hpp>

#include "settings/settings.h"

namespace kel {
class Engine;
}  // namespace kel

namespace vorn {

const Settings& current_settings();
// Where changes are saved (default_settings_path() unless a test points it elsewhere).
std::string& settings_file_path();

// Loads the defaults of the engine's Game.ini and the player's file over them, then
// applies them, the frame-rate window included. Warns when there is no folder to
// keep the settings in.
void load_and_apply_settings(kel::Engine& engine);
// Makes `settings` current, applies them and saves them to the player's file.
void change_settings(kel::Engine& engine, const Settings& settings);
// Applies the settings to the running engine: look, the player's camera, volumes,
// picture. The frame-rate window is left alone: F4 toggles it for the session.
void apply_settings(kel::Engine& engine, const Settings& settings);

// The player camera's projection for the settings' field of view.
glm::mat4 player_projection(const Settings& settings);

}  // namespace vorn
