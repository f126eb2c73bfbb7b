#pragma once
// The game: spawners, player and weapons, enemies, pickups and doors, menus and
// HUD, and the game rules. Each group lives in its own source file.
#include <cstdint>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "kel/ecs/registry.h"
#include "levels/game_components.h"

namespace kel {
class Engine;
class World;
struct CollisionData;
struct bsp_entity_t;
}  // namespace kel

namespace vorn {

// --- spawners (spawners.cpp) ---
void register_spawners(kel::World& world);
void spawn_turret(kel::World& world, const glm::vec3& origin);
void spawn_chaser(kel::World& world, const glm::vec3& origin, bool has_drop, bool random_drop,
                  std::int32_t drop_type);
// `next_map`: the map the win screen's Next level button loads; empty for the campaign's last level.
void spawn_level_end(kel::World& world, const glm::vec3& origin, const glm::vec3& half_extents,
                     const std::string& next_map = {});
// The two gun records, loading their assets.
GunData make_shotgun(kel::World& world);
GunData make_sniper(kel::World& world);

// --- player and weapons (player.cpp, weapons.cpp) ---
// Creates "camera", "Player_Gun_Visuals" and "player"; returns the player entity.
entt::entity create_player(kel::World& world);
void player_contact(entt::registry& registry, const kel::CollisionData& data);
void weapon_system(entt::registry& registry, kel::World& world, float dt);

// --- enemies (turret.cpp, chaser.cpp, effects.cpp) ---
void turret_system(entt::registry& registry, kel::World& world, float dt);
void chaser_system(entt::registry& registry, kel::World& world, float dt);
void loop_sprite_system(entt::registry& registry, float dt);
void particle_explosion_system(entt::registry& registry, kel::World& world);

// --- pickups, doors and fog (pickups.cpp, doors.cpp, fog.cpp) ---
void spawn_item_pickup(kel::World& world, std::int32_t item_type, std::int32_t amount, const glm::vec3& position);
void spawn_gun_pickup(kel::World& world, const GunData& gun, const glm::vec3& position);
void spawn_default_door(kel::World& world, const glm::vec3& origin, bool along_x, bool locked);
void spawn_boss_doors(kel::World& world, const glm::vec3& origin, bool along_y);
// Collision callback of a fog trigger entity.
void fog_contact(kel::World& world, const kel::CollisionData& data);
void pickup_system(entt::registry& registry, kel::World& world);
void gun_pickup_system(entt::registry& registry, kel::World& world);
void door_system(entt::registry& registry, kel::World& world, float dt);
void hover_system(entt::registry& registry, kel::World& world, float dt);
void rotate_system(entt::registry& registry, float dt);

// --- menus and HUD (menus.cpp, hud.cpp) ---
void create_main_menu(kel::World& world);
// Play over a campaign in progress: Yes starts a new one, No (or Escape) goes back.
void create_new_campaign_question(kel::World& world);
void create_credits_menu(kel::World& world);
void create_pause_menu(kel::World& world);
void create_game_over_menu(kel::World& world);
void create_win_menu(kel::World& world);
void create_in_game_menu(kel::World& world);
// Restart takes navigation index `restart_index`, the main-menu button the next one;
// `with_load` adds Load beside Restart (the index between them when there is a quick save).
void add_restart_and_main_menu_buttons(kel::World& world, std::int32_t restart_index, bool with_load = false);
void resume_game(kel::Engine& engine);
// The main menu's backdrop (menu_camera.cpp): a camera where the map's "info_menu_camera"
// stands, looking along its "angle" (yaw in degrees, 0 along +X, 90 along +Y) tilted by its
// "pitch" (degrees, up positive). False when the map has none: the world then adds its default
// camera at the origin.
bool create_menu_camera(kel::World& world);
// The rotation of a camera looking along yaw and pitch, in degrees.
glm::quat view_rotation(float yaw_degrees, float pitch_degrees);
// A message across the top of the screen in the game's font, over whatever screen is
// up, replacing an earlier one. It stays while a menu with buttons is shown, and
// fades after a few seconds of play unless it lasts until cleared (by the next
// notice or the next level).
enum class NoticeLasts { AFewSeconds, UntilCleared };
void show_notice(kel::World& world, const std::string& message, NoticeLasts lasts = NoticeLasts::AFewSeconds);
void refresh_hud(entt::registry& registry);
void sync_hud(entt::registry& registry);
void update_hud(kel::Engine& engine);

// --- a level rebuilt from its saved source (reload.cpp) ---
// Notes where the player stands and what he carries, for the rebuilt level's start.
void keep_player_over_reload(kel::Engine& engine);
// In the rebuilt level's begin-play: gives the new player what was kept and puts him
// where he stood. False when that spot is now in solid or outside the map: he is then
// left where he was put. True when nothing was kept.
bool put_back_kept_player(kel::World& world, entt::entity player);
// The tools' complaints about a save, over the running level until the next level.
void show_compile_problems(kel::Engine& engine, const std::string& text);

// --- game rules (game.cpp) ---
void main_menu_begin_play(kel::Engine& engine);
void level_begin_play(kel::Engine& engine);
void game_tick(kel::Engine& engine, float dt);
void start_game(kel::Engine& engine);
void return_to_main_menu(kel::Engine& engine);
// Installs the game's functions and menu callbacks on a started engine.
void install_game(kel::Engine& engine);

}  // namespace vorn
