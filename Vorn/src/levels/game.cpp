// The game's rules: the two ways a map comes up (main menu or playable level),
// the order of the game's systems each tick, and the switches between them.
#include <glm/vec3.hpp>

#include "kel/core/log.h"
#include "kel/ecs/components.h"
#include "kel/ecs/entity_util.h"
#include "kel/ecs/systems.h"
#include "kel/engine/engine.h"
#include "kel/platform/input.h"
#include "kel/resources/bsp_entity_t.h"
#include "kel/ui/ui_components.h"
#include "kel/ui/ui_utils.h"
#include "kel/world/world.h"
#include "levels/campaign/campaign.h"
#include "levels/levels.h"
#include "saves/campaign_progress.h"
#include "saves/quick_save.h"

namespace vorn {
namespace {

const kel::bsp_entity_t* find_player_start(const kel::World& world) {
    for (const kel::bsp_entity_t& record : world.m_map.m_entity_records) {
        if (record.classname == "info_player_start") return &record;
    }
    return nullptr;
}

void create_music_player(kel::World& world) {
    kel::AudioPlayerComponent music;
    music.volume = 0.08f;
    music.play = true;
    music.mode = kel::AudioMode::FlatLooping;
    music.sound = world.load_asset("assets/sounds/test.mp3", kel::ResourceType::Audio, false);
    world.create_entity("music_player").add_component<kel::AudioPlayerComponent>(music);
}

void show_game_over(kel::Engine& engine) {
    if (!engine.m_world.m_registry.view<kel::ClickableComponent>().empty()) return;
    create_game_over_menu(engine.m_world);
    engine.m_game_paused = true;
    kel::Input::set_cursor_mode(kel::CURSOR_NORMAL);
}

}  // namespace

void main_menu_begin_play(kel::Engine& engine) {
    create_menu_camera(engine.m_world);
    // Continue is offered (or greyed) by what the progress file holds now.
    const std::string progress_problem = look_for_campaign_progress(engine);
    create_main_menu(engine.m_world);
    if (!progress_problem.empty()) show_notice(engine.m_world, progress_problem);
    engine.m_game_paused = true;
    kel::Input::set_cursor_mode(kel::CURSOR_NORMAL);
}

void level_begin_play(kel::Engine& engine) {
    next_level_started();
    kel::World& world = engine.m_world;
    const kel::bsp_entity_t* start = find_player_start(world);
    if (!start) {
        // Nowhere to put the player: show this map as the main menu instead. Without
        // any map records (the map failed to load, and said so) there is no bsp to blame.
        if (!world.m_map.m_entity_records.empty()) {
            kel::log(kel::LOG_ERROR, "The bsp does not contain an info_player_start entity");
        }
        engine.set_game_functions(main_menu_begin_play, nullptr);
        main_menu_begin_play(engine);
        return;
    }

    create_music_player(world);
    const entt::entity player = create_player(world);
    if (const auto& kit = level_start_kit()) equip(world, world.m_registry.get<Player>(player), *kit);
    kel::Entity(&world.m_registry, player).set_position(start->origin);
    const bool kept_spot = put_back_kept_player(world, player);
    sync_hud(world.m_registry);
    register_spawners(world);
    create_in_game_menu(world);
    refresh_hud(world.m_registry);
    if (!kept_spot) show_notice(world, "Your spot is in solid or outside the map now: back to the start");
    save_level_reached(engine);
}

void game_tick(kel::Engine& engine, float dt) {
    kel::World& world = engine.m_world;
    entt::registry& registry = world.m_registry;

    finish_quick_load(engine);
    kel::follow_system(registry);
    turret_system(registry, world, dt);
    pickup_system(registry, world);
    gun_pickup_system(registry, world);
    door_system(registry, world, dt);
    hover_system(registry, world, dt);
    rotate_system(registry, dt);
    loop_sprite_system(registry, dt);
    for (const entt::entity entity : registry.view<Player>()) {
        if (registry.get<Player>(entity).health > 0) {
            weapon_system(registry, world, dt);
        } else {
            show_game_over(engine);
        }
    }
    chaser_system(registry, world, dt);
    particle_explosion_system(registry, world);
    if (kel::Input::key_pressed(kel::Key::R)) engine.recompile_current_map();
    update_hud(engine);
}

void start_game(kel::Engine& engine) {
    // A new game: the campaign's first level, whichever level the menu stands over,
    // with nothing carried over.
    level_start_kit().reset();
    play_map(engine, first_level_map(engine));
}

void return_to_main_menu(kel::Engine& engine) {
    engine.set_game_functions(main_menu_begin_play, nullptr);
    engine.request_map_change("");
}

void install_game(kel::Engine& engine) {
    engine.set_game_functions(main_menu_begin_play, game_tick);
    engine.m_create_pause_menu = create_pause_menu;
    engine.m_create_in_game_menu = create_in_game_menu;
    engine.m_refresh_hud = refresh_hud;
    engine.m_clear_ui = kel::clear_ui;
    engine.m_show_map_problem = show_map_problem;
    engine.m_keep_player_over_reload = keep_player_over_reload;
    engine.m_show_compile_problems = show_compile_problems;
    engine.m_game_keys = quick_save_keys;
}

}  // namespace vorn
