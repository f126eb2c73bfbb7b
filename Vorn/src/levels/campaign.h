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

// The level-end trigger's record: the map its Next level button loads (empty: the last level).
struct LevelEnd {
    std::string next_map;
};

CarriedKit carry_over(const Player& player);
// Gives the player the kit's guns (fresh records with the kit's ammunition) and armour.
void equip(kel::World& world, Player& player, const CarriedKit& kit);

// The kit the current level was entered with; empty for a level started from the main menu.
std::optional<CarriedKit>& level_start_kit();

// The next map named by the current level's end, or empty.
std::string next_map_of_level(kel::World& world);

// Button actions.
void restart_level(kel::Engine& engine);
void go_to_next_level(kel::Engine& engine);

}  // namespace vorn
