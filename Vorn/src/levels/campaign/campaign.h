#pragma once
// The campaign: what a player carries from one level into the next, the start of
// the level now played (for Restart), and the level-end record naming the next map.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "levels/game_components.h"

namespace kel {
class Engine;
class World;
}  // namespace kel

namespace vorn {

// What crosses a level change: the guns with their ammunition, the gun in hand and
// the armour. Health is the new level's start value and keys stay behind.
struct CarriedKit {
    struct Gun {
        std::int32_t gun_type = 0;
        std::int32_t ammo = 0;
    };
    std::int32_t gun_count = 0;
    std::array<Gun, kMaxGuns> guns{};
    std::int32_t current_gun = -1;
    std::int32_t armor = 0;
};

// The level-end trigger's record: the map its Next level button loads (empty: the
// last level), as the map names it, and whether it is the end the player reached.
struct LevelEnd {
    std::string next_map;
    bool reached = false;
};

// A map path worked out for loading, or why there is none.
struct MapChoice {
    std::string path;
    std::string error;
};

// The playing state of Play: cursor captured, the level's functions, the map (empty:
// the current one) loaded as a level at the end of the frame.
void play_map(kel::Engine& engine, const std::string& path);

CarriedKit carry_over(const Player& player);
// Gives the player the kit's guns (fresh records with the kit's ammunition) and armour.
void equip(kel::World& world, Player& player, const CarriedKit& kit);

// The kit the current level was entered with; empty for a level started from the main menu.
std::optional<CarriedKit>& level_start_kit();

// The next map named by the level end the player reached (before any is reached: by
// the first end that names one), as the map gives it; empty for the last level.
std::string next_map_of_level(kel::World& world);

// Where a level end's `next_map` leads: a path relative to the folder of the map that
// names it. Maps come from players, so an absolute path or one that leaves that folder
// is refused, as is a path that names no map source (.map) or compiled map (.bsp).
MapChoice resolve_next_map(const std::string& naming_map, const std::string& next_map);

// The file a map switch should ask for: a source whose file is gone but whose compiled
// file is there loads the compiled file without a compile that cannot work.
std::string loadable_map_form(const std::string& path);

// The campaign's first level: the start-up map of the configuration, in the compiled
// form that the start-up load left when there is one.
std::string first_level_map(kel::Engine& engine);

// Button actions.
void restart_level(kel::Engine& engine);
void go_to_next_level(kel::Engine& engine);

// A level began: a Next level switch, if one was under way, succeeded.
void next_level_started();
// The engine's report of a map that would not compile or load: shown on screen; when
// it was the next level, the won level stays usable with the kit it was entered with.
void show_map_problem(kel::Engine& engine, const std::string& message);

}  // namespace vorn
