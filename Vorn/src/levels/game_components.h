#pragma once
// The game's components: player and guns, enemies, pickups, doors and fog triggers.
#include <array>
#include <cstdint>

#include <glm/vec3.hpp>

#include "kel/collision/collision_shapes.h"
#include "kel/ecs/registry.h"
#include "kel/resources/resource.h"

namespace vorn {

// A gun record; also the component a gun pickup carries.
struct GunData {
    std::int32_t gun_type = 0;  // 0 shotgun, 1 sniper
    std::int32_t ammo = 0;
    std::int32_t displayed_ammo = 0;
    std::int32_t max_ammo = 0;
    std::int32_t damage = 0;
    std::int32_t rays_per_shot = 0;
    float spread = 0.0f;
    float range = 0.0f;  // 0 or less: unlimited
    float cooldown = 0.0f;
    float flash_distance = 15.0f;
    glm::vec3 view_offset{0.0f};
    kel::ResourceHandle fire_sound;
    kel::ResourceHandle texture;
    kel::ResourceHandle mesh;
};

inline constexpr std::int32_t kMaxGuns = 16;

struct Player {
    std::int32_t health = 40;
    std::int32_t displayed_health = 100;
    std::int32_t max_health = 100;
    std::int32_t armor = 0;
    std::int32_t displayed_armor = 0;
    std::int32_t max_armor = 100;
    std::int32_t default_keys = 0;
    std::int32_t boss_keys = 0;
    std::int32_t displayed_keys = 0;
    entt::entity gun_model = entt::null;
    std::int32_t current_gun = -1;  // index into guns; -1: no gun in hand
    std::int32_t displayed_gun = -1;
    std::int32_t gun_count = 0;
    std::array<GunData, kMaxGuns> guns{};
    float shot_timer = 0.0f;
    float sway_time = 0.0f;
    bool gun_changed = false;

    // Applies damage to armour and health (player and weapons rules).
    void take_damage(std::int32_t amount);
};

struct enemyHealth {
    std::int32_t health = 0;
};

// Values kept as the 32-bit integers they always were.
enum class TurretState : std::int32_t { Sweeping = 0, Tracking = 1 };
enum class ChaserState : std::int32_t { Idle = 0, Chasing = 1, Attacking = 2 };

struct TurretComponent {
    kel::ResourceHandle bullet_texture;
    float turn_rate = 4.0f;
    float sweep_speed = 3.0f;
    float alert_delay = 0.2f;
    float range_squared = 400000.0f;
    float fire_interval = 0.5f;
    float bullet_speed = 256.0f;
    float bullet_lifetime = 10.0f;
    float ricochet_lifetime = 0.2f;
    glm::vec3 sweep_direction{1.0f, 0.0f, 0.0f};
    float alert_timer = 0.0f;
    float fire_timer = 0.0f;
    TurretState state = TurretState::Sweeping;
};

struct ChaseEnemyComponent {
    kel::ResourceHandle projectile_texture;
    float attack_timer = 0.0f;
    float min_chase_distance = 100.0f;
    float max_chase_distance = 400.0f;
    float attack_distance = 150.0f;
    float chase_speed = 200.0f;
    float projectile_speed = 200.0f;
    float attack_delay = 0.7f;
    ChaserState state = ChaserState::Idle;
    float frame_time = 0.35f;
    float frame_timer = 0.0f;
    bool random_drop = false;
    bool has_drop = false;
    std::int32_t drop_type = 0;
    kel::CollisionShapePtr projectile_shape;
};

struct LoopSprite {
    float frame_time = 0.0f;
    float timer = 0.0f;
};

struct ParticleExplosion {
    kel::ResourceHandle texture;
    kel::ResourceHandle mesh;
};

struct PickUp {
    std::int32_t item_type = 0;
    std::int32_t amount = 0;
    bool picked_up = false;
};

struct GunPickUp {
    kel::ResourceHandle pickup_sound;
    bool picked_up = false;
};

struct Hover {
    float frequency = 4.0f;
    float amplitude = 3.0f;
    float height = 20.0f;
    glm::vec3 base{-1.0f, -1.0f, -1.0f};  // (-1, -1, -1): ground not found yet
    float time = 0.0f;
};

struct Rotate {
    glm::vec3 axis{0.0f, 0.0f, 1.0f};
    float speed = 0.0f;
};

struct Door {
    kel::ResourceHandle unlocked_texture;
    bool locked = false;
    entt::entity trigger = entt::null;
    bool boss = false;
    float open_speed = 8.0f;
    glm::vec3 open_offset{0.0f};
    entt::entity linked_door = entt::null;
    glm::vec3 closed_position{0.0f};
    bool can_play_open_sound = true;
    bool is_open = false;
    bool player_in_trigger = false;  // the player, or a chaser, stands in the trigger
    bool needs_init = true;
    bool texture_changed = false;
};

// A screen shown over a heads-up display that keeps updating (the win menu):
// the HUD never takes such entities into its groups, so its rebuilds leave them.
struct OverHudScreen {};

struct SetFogData {
    glm::vec3 colour{1.0f};
    float distance = 500.0f;
};

}  // namespace vorn
