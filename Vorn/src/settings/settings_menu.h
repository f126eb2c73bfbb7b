#pragma once
// The settings screen, opened from the main menu or the pause menu: one button per
// setting, which steps its value (wrapping round at the end), the value beside it,
// and Back to the screen it came from.
#include <cstdint>
#include <vector>

#include "settings/settings.h"

namespace kel {
class Engine;
class World;
}  // namespace kel

namespace vorn {

enum class SettingsOrigin { MainMenu, PauseMenu };

void open_settings_from_main_menu(kel::Engine& engine);
void open_settings_from_pause_menu(kel::Engine& engine);
void create_settings_menu(kel::World& world, SettingsOrigin origin);

// The value a setting's button steps to from `value`: the next of `steps` above it,
// the first after the last.
std::int32_t next_step(std::int32_t value, const std::vector<std::int32_t>& steps);

}  // namespace vorn
