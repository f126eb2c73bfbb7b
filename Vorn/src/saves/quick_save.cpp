#include "saves/quick_save.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <glm/geometric.hpp>

#include "kel/core/log.h"
#include "kel/ecs/components.h"
#include "kel/engine/engine.h"
#include "kel/platform/input.h"
#include "kel/ui/ui_components.h"
#include "kel/world/world.h"
#include "levels/campaign/campaign.h"
#include "levels/campaign/kept_player.h"
#include "levels/levels.h"
#include "saves/file_digest.h"
#include "saves/quick_save_file.h"
#include "saves/save_folder.h"
#include "settings/replace_file.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// A quick save of a real level is a few kilobytes; anything this large is not one.
constexpr std::uintmax_t kLargestSaveFile = 16u * 1024u * 1024u;

// Farther than one frame's fall from the saved spot: the player was put at the start.
constexpr float kNearSavedSpot = 16.0f;

// A load under way: the map has been asked for, the state waits for its first tick.
struct PendingLoad {
    std::string map_path;
    LevelState level;
    bool map_changed = false;
};

std::optional<PendingLoad>& pending_load() {
    static std::optional<PendingLoad> pending;
    return pending;
}

void refuse(kel::Engine& engine, const std::string& message) {
    kel::log(kel::LOG_ERROR, message);
    show_notice(engine.m_world, message);
}

bool same_file_path(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

// The running map's name relative to the game's map folder (the folder of the campaign's
// first level), as a level end names the next map; empty when it lies elsewhere.
std::string map_name_in_game_folder(kel::Engine& engine) {
    std::error_code error;
    const fs::path folder = fs::absolute(fs::path(first_level_map(engine)).parent_path(), error).lexically_normal();
    const fs::path map = fs::absolute(engine.m_world.current_map_path(), error).lexically_normal();
    const fs::path relative = map.lexically_relative(folder);
    if (error || relative.empty() || *relative.begin() == "..") return {};
    return relative.generic_string();
}

entt::entity living_player(entt::registry& registry) {
    for (const entt::entity entity : registry.view<Player>()) {
        if (registry.get<Player>(entity).health > 0) return entity;
    }
    return entt::null;
}

bool may_quick_save(kel::Engine& engine) {
    entt::registry& registry = engine.m_world.m_registry;
    return !engine.m_game_paused && registry.view<kel::ClickableComponent>().empty() &&
           living_player(registry) != entt::null;
}

std::optional<std::string> read_save_file(const std::string& path, std::string& problem) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        problem = "There is no quick save to load (F5 makes one)";
        return std::nullopt;
    }
    if (fs::file_size(path, error) > kLargestSaveFile || error) {
        problem = "The quick save " + path + " cannot be loaded: it is far too large to be one";
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) {
        problem = "The quick save " + path + " cannot be read";
        return std::nullopt;
    }
    return text.str();
}

}  // namespace

std::string quick_save_path() {
    const std::string folder = default_save_folder();
    return folder.empty() ? std::string() : folder + "/quick.sav";
}

bool quick_save_exists() {
    const std::string path = quick_save_path();
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

void quick_save_keys(kel::Engine& engine) {
    if (kel::Input::key_pressed(kel::Key::F5) && may_quick_save(engine)) quick_save(engine, quick_save_path());
    if (kel::Input::key_pressed(kel::Key::F9) && !engine.m_world.m_registry.view<Player>().empty()) {
        load_quick_save(engine);
    }
}

bool quick_save(kel::Engine& engine, const std::string& path) {
    kel::World& world = engine.m_world;
    if (path.empty()) {
        refuse(engine, "Cannot quick save: neither XDG_DATA_HOME nor HOME names a folder to save in");
        return false;
    }
    std::optional<LevelState> level = capture_level(world);
    if (!level) {
        refuse(engine, "Cannot quick save: no level is being played");
        return false;
    }
    QuickSave save;
    save.map = map_name_in_game_folder(engine);
    if (save.map.empty()) {
        refuse(engine, "Cannot quick save: the level " + world.current_map_path() +
                           " lies outside the game's map folder");
        return false;
    }
    const std::optional<std::string> digest = file_digest(world.current_map_path());
    if (!digest) {
        refuse(engine, "Cannot quick save: the level's file " + world.current_map_path() + " cannot be read");
        return false;
    }
    save.map_digest = *digest;
    save.level = std::move(*level);
    const std::string problem = replace_file(path, quick_save_text(save));
    if (!problem.empty()) {
        refuse(engine, "Quick save failed (the previous save is kept): " + problem);
        return false;
    }
    kel::log_format(kel::LOG_INFO, "Quick saved %s to %s", save.map.c_str(), path.c_str());
    show_notice(world, "Saved");
    return true;
}

bool quick_load(kel::Engine& engine, const std::string& path) {
    std::string problem;
    const std::optional<std::string> text = read_save_file(path, problem);
    if (!text) {
        refuse(engine, problem);
        return false;
    }
    QuickSaveProblem save_problem;
    std::optional<QuickSave> save = read_quick_save(*text, save_problem);
    if (!save) {
        refuse(engine, "The quick save cannot be loaded: " + save_problem.message);
        return false;
    }
    const MapChoice choice = resolve_next_map(first_level_map(engine), save->map);
    if (!choice.error.empty()) {
        // The rules are a level end's: their words name "the next level", here the saved one.
        const std::string next_level = "The next level";
        const std::string reason =
            choice.error.rfind(next_level, 0) == 0 ? "its level" + choice.error.substr(next_level.size()) : choice.error;
        refuse(engine, "The quick save cannot be loaded: " + reason);
        return false;
    }
    const std::optional<std::string> digest = file_digest(choice.path);
    if (!digest) {
        refuse(engine, "The quick save cannot be loaded: its level " + choice.path + " is missing");
        return false;
    }

    PendingLoad pending;
    pending.map_path = choice.path;
    pending.map_changed = *digest != save->map_digest;
    pending.level = std::move(save->level);
    level_start_kit() = pending.level.entry_kit;
    // On a rebuilt map only the player and his kit go back, by the rules of a reload.
    if (pending.map_changed) keep_player(pending.level.player);
    pending_load() = std::move(pending);
    kel::log_format(kel::LOG_INFO, "Quick load of %s from %s", choice.path.c_str(), path.c_str());
    play_map(engine, choice.path);
    return true;
}

void load_quick_save(kel::Engine& engine) { quick_load(engine, quick_save_path()); }

void finish_quick_load(kel::Engine& engine) {
    // The tick of the frame that asked for the map still runs on the old level.
    if (!pending_load() || engine.m_map_change_pending) return;
    const PendingLoad pending = std::move(*pending_load());
    pending_load().reset();
    kel::World& world = engine.m_world;
    if (!same_file_path(world.current_map_path(), pending.map_path)) return;  // its map did not load
    if (pending.map_changed) {
        const entt::entity player = living_player(world.m_registry);
        // The frame's movement ran before this tick: near the saved spot is at it.
        const bool at_spot =
            player != entt::null &&
            glm::distance(world.m_registry.get<kel::TransformComponent>(player).position,
                          pending.level.player.position) < kNearSavedSpot;
        show_notice(world, at_spot ? "Loaded. The level has changed since this save: only you and your kit were put back"
                                   : "Loaded. The level has changed since this save and your spot is in solid now: "
                                     "you and your kit are back at the start");
        return;
    }
    restore_level(world, pending.level);
    refresh_hud(world.m_registry);
    show_notice(world, "Loaded");
}

}  // namespace vorn
