#pragma once
// A minimal level until the game's own level code exists: it puts a walking
// first-person camera at "info_player_start" and lets R recompile the map.
namespace kel {
class Engine;
}

namespace vorn {

void preview_begin_play(kel::Engine& engine);
void preview_tick(kel::Engine& engine, float dt);
void install_preview_menu_callbacks(kel::Engine& engine);

}  // namespace vorn
