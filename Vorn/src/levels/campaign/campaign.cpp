// Restart and Next level: the level is loaded again (or the next one), and the
// player's kit crosses over by the campaign's rules.
#include "levels/campaign/campaign.h"

#include <algorithm>
#include <filesystem>

#include "kel/core/log.h"
#include "kel/engine/engine.h"
#include "kel/platform/input.h"
#include "kel/engine/map_compilation.h"
#include "kel/ui/ui_components.h"
#include "kel/world/world.h"
#include "levels/levels.h"

namespace vorn {
namespace {

const Player* find_player(entt::registry& registry) {
    const Player* found = nullptr;
    for (const entt::entity entity : registry.view<Player>()) {
        if (found == nullptr) found = &registry.get<Player>(entity);
    }
    return found;
}

// From the Next level click until the next level begins: the kit the won level was
// entered with, given back when the next map does not load.
struct NextLevelAttempt {
    std::optional<CarriedKit> won_level_kit;
};

std::optional<NextLevelAttempt>& next_level_attempt() {
    static std::optional<NextLevelAttempt> attempt;
    return attempt;
}

bool file_exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The Next level button cannot go on: said in the log and on the win screen.
void refuse_next_level(kel::Engine& engine, const std::string& message) {
    kel::log(kel::LOG_ERROR, message);
    show_notice(engine.m_world, message);
}

}  // namespace

std::string loadable_map_form(const std::string& path) {
    if (kel::is_map_source_path(path) && !file_exists(path)) {
        const std::string compiled = kel::map_path_base(path) + "bsp";
        if (file_exists(compiled)) return compiled;
    }
    return path;
}

void play_map(kel::Engine& engine, const std::string& path) {
    engine.m_game_paused = false;
    kel::Input::set_cursor_mode(kel::CURSOR_DISABLED);
    engine.set_game_functions(level_begin_play, game_tick);
    engine.request_map_change(path);
}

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
    const auto ends = world.m_registry.view<LevelEnd>();
    for (const entt::entity entity : ends) {
        const LevelEnd& end = ends.get<LevelEnd>(entity);
        if (end.reached) return end.next_map;
    }
    for (const entt::entity entity : ends) {
        const std::string& next = ends.get<LevelEnd>(entity).next_map;
        if (!next.empty()) return next;
    }
    return {};
}

MapChoice resolve_next_map(const std::string& naming_map, const std::string& next_map) {
    const std::filesystem::path next(next_map);
    if (next.has_root_path()) {
        return {{}, "The next level \"" + next_map + "\" is refused: a level may only name maps beside it, not an "
                    "absolute path"};
    }
    const std::filesystem::path relative = next.lexically_normal();
    if (relative.empty() || *relative.begin() == "..") {
        return {{}, "The next level \"" + next_map + "\" is refused: it leaves the folder of the level that names it"};
    }
    const std::string relative_text = relative.generic_string();
    if (!kel::is_map_source_path(relative_text) && !kel::is_compiled_map_path(relative_text)) {
        return {{}, "The next level \"" + next_map + "\" is not a map source (.map) or compiled map (.bsp)"};
    }
    return {(std::filesystem::path(naming_map).parent_path() / relative).generic_string(), {}};
}

std::string first_level_map(kel::Engine& engine) {
    const std::string& configured = engine.m_config["game"]["map"];
    if (kel::is_map_source_path(configured)) {
        const std::string compiled = kel::map_path_base(configured) + "bsp";
        if (file_exists(compiled)) return compiled;
    }
    return configured;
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
    const MapChoice choice = resolve_next_map(engine.m_world.current_map_path(), next);
    if (!choice.error.empty()) {
        refuse_next_level(engine, choice.error);
        return;
    }
    const std::string path = loadable_map_form(choice.path);
    // A missing file would leave the finished level running under a captured cursor.
    if (!file_exists(path)) {
        refuse_next_level(engine, "The next level \"" + path + "\" does not exist");
        return;
    }
    next_level_attempt() = NextLevelAttempt{level_start_kit()};
    if (const Player* player = find_player(engine.m_world.m_registry)) level_start_kit() = carry_over(*player);
    kel::log_format(kel::LOG_INFO, "Next level: %s", path.c_str());
    play_map(engine, path);
}

void next_level_started() { next_level_attempt().reset(); }

void show_map_problem(kel::Engine& engine, const std::string& message) {
    if (next_level_attempt()) {
        // The won level still runs: its Restart gives back what it was entered with.
        level_start_kit() = next_level_attempt()->won_level_kit;
        next_level_attempt().reset();
    }
    // A screen with buttons is still up (the win screen, or the main menu after Play):
    // it needs the cursor that the switch had captured.
    if (!engine.m_world.m_registry.view<kel::ClickableComponent>().empty()) {
        kel::Input::set_cursor_mode(kel::CURSOR_NORMAL);
    }
    show_notice(engine.m_world, message);
}

}  // namespace vorn
