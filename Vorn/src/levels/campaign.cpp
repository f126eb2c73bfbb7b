// Restart and Next level: the level is loaded again (or the next one), and the
// player's kit crosses over by the campaign's rules.
#include "levels/campaign.h"

#include <algorithm>
#include <filesystem>

#include "kel/core/log.h"
#include "kel/engine/engine.h"
#include "kel/engine/input.h"
#include "kel/world/world.h"
#include "levels/levels.h"

namespace vorn {
namespace {

// The playing state of Play: cursor captured, the level's functions, the map (re)loaded
// at the end of the frame.
void play_map(kel::Engine& engine, const std::string& path) {
    engine.m_game_paused = false;
    kel::Input::set_cursor_mode(kel::CURSOR_DISABLED);
    engine.set_game_functions(level_begin_play, game_tick);
    engine.request_map_change(path);
}

const Player* find_player(entt::registry& registry) {
    const Player* found = nullptr;
    for (const entt::entity entity : registry.view<Player>()) {
        if (found == nullptr) found = &registry.get<Player>(entity);
    }
    return found;
}

}  // namespace

CarriedKit carry_over(const Player& player) {
    CarriedKit kit;
    kit.gun_count = std::clamp(player.gun_count, 0, kMaxGuns);
    for (std::int32_t i = 0; i < kit.gun_count; ++i) {
        kit.guns[std::size_t(i)] = {player.guns[std::size_t(i)].gun_type, player.guns[std::size_t(i)].ammo};
    }
    kit.current_gun = player.current_gun < kit.gun_count ? player.current_gun : -1;
    kit.armor = player.armor;
    return kit;
}

void equip(kel::World& world, Player& player, const CarriedKit& kit) {
    const GunData shotgun = make_shotgun(world);
    const GunData sniper = make_sniper(world);
    player.gun_count = 0;
    for (std::int32_t i = 0; i < std::min(kit.gun_count, kMaxGuns); ++i) {
        const CarriedKit::Gun& carried = kit.guns[std::size_t(i)];
        GunData gun = carried.gun_type == 1 ? sniper : shotgun;
        gun.ammo = carried.ammo;
        player.guns[std::size_t(player.gun_count++)] = gun;
    }
    player.current_gun = kit.current_gun < player.gun_count ? kit.current_gun : -1;
    player.gun_changed = player.current_gun >= 0;  // the weapon system shows the gun in hand
    player.armor = kit.armor;
}

std::optional<CarriedKit>& level_start_kit() {
    static std::optional<CarriedKit> kit;
    return kit;
}

std::string next_map_of_level(kel::World& world) {
    for (const entt::entity entity : world.m_registry.view<LevelEnd>()) {
        const std::string& next = world.m_registry.get<LevelEnd>(entity).next_map;
        if (!next.empty()) return next;
    }
    return {};
}

void restart_level(kel::Engine& engine) {
    // The map's compiled file is loaded again; the kit the level began with stays.
    play_map(engine, "");
}

void go_to_next_level(kel::Engine& engine) {
    const std::string next = next_map_of_level(engine.m_world);
    if (next.empty()) {
        kel::log(kel::LOG_WARNING, "This is the last level: the campaign is complete");
        return;
    }
    // A missing file would leave the finished level running under a captured cursor.
    std::error_code error;
    if (!std::filesystem::exists(next, error)) {
        kel::log_format(kel::LOG_ERROR, "The next level \"%s\" does not exist", next.c_str());
        return;
    }
    if (const Player* player = find_player(engine.m_world.m_registry)) level_start_kit() = carry_over(*player);
    kel::log_format(kel::LOG_INFO, "Next level: %s", next.c_str());
    play_map(engine, next);
}

}  // namespace vorn
