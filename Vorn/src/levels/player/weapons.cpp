// The gun in hand: switching, the gun model in front of the camera, and hitscan
// shots with sound and muzzle flash.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "kel/collision/collision_world.h"
#include "kel/core/profile.h"
#include "kel/ecs/components.h"
#include "kel/ecs/entity_util.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/platform/input.h"
#include "kel/world/world.h"
#include "levels/levels.h"
#include "levels/pass_through.h"

namespace vorn {
namespace {

constexpr float kRayLength = 100000.0f;
constexpr float kSwayMinSpeed = 16.0f;
constexpr int kMouseLeft = 0;
constexpr int kRightTrigger = 1;

// Guns actually stored; guards against a gun_count beyond the array.
std::int32_t stored_guns(const Player& player) { return std::clamp(player.gun_count, 0, kMaxGuns); }

GunData* gun_in_hand(Player& player) {
    if (player.current_gun < 0 || player.current_gun >= stored_guns(player)) return nullptr;
    return &player.guns[static_cast<std::size_t>(player.current_gun)];
}

void switch_gun(Player& player) {
    const std::int32_t count = stored_guns(player);
    if (count <= 0) return;
    std::int32_t step = kel::Input::scroll_delta();
    if (kel::Input::gamepad_button_pressed(kel::GamepadButton::LeftBumper)) step = -1;
    if (kel::Input::gamepad_button_pressed(kel::GamepadButton::RightBumper)) step = 1;
    if (step == 0) return;
    // Below the first gun the gun is put away (-1); 64 bits so no wheel value overflows.
    const std::int64_t wanted = std::int64_t{player.current_gun} + step;
    player.current_gun = static_cast<std::int32_t>(std::min<std::int64_t>(count - 1, std::max<std::int64_t>(-1, wanted)));
    player.gun_changed = true;
}

void apply_gun_change(Player& player, kel::MeshRenderComponent* model) {
    if (!player.gun_changed) return;
    const GunData* gun = gun_in_hand(player);
    if (gun == nullptr) {
        // The texture stays; without a mesh nothing is drawn.
        if (model != nullptr) model->mesh = kel::ResourceHandle{};
    } else {
        if (model != nullptr) {
            model->mesh = gun->mesh;
            model->texture = gun->texture;
        }
        player.shot_timer = 0.0f;
    }
    player.gun_changed = false;
}

bool trigger_held() {
    return kel::Input::mouse_button_held(kMouseLeft) || kel::Input::gamepad_trigger(kRightTrigger) == 1.0f;
}

// Non-negative random offsets of up to spread on each axis, drawn x, y, z.
glm::vec3 ray_direction(const glm::vec3& forward, float spread) {
    if (spread == 0.0f) return forward;
    const float scaled = std::clamp(spread * 1000.0f, -2147483647.0f, 2147483647.0f);
    const auto n = static_cast<std::int64_t>(scaled);
    const int rx = std::rand();
    const int ry = std::rand();
    const int rz = std::rand();
    // A spread below 0.001 rounds to no offset rather than a division by zero.
    if (n == 0) return forward;
    const glm::vec3 offset(static_cast<float>(rx % n), static_cast<float>(ry % n), static_cast<float>(rz % n));
    const glm::vec3 dir = forward + offset / 1000.0f;
    const float length = glm::length(dir);
    return length > 0.0f ? dir / length : forward;
}

// The first solid thing, enemy or door leaf the ray enters takes the shot; nothing
// behind it is touched. Volumes nothing collides with (triggers, fog, pickups) let it pass.
void cast_shot_ray(entt::registry& registry, const kel::CollisionWorld& collision, entt::entity shooter,
                   const glm::vec3& origin, const glm::vec3& dir, const GunData& gun) {
    const std::vector<kel::RayCollisionData> hits = collision.send_ray(kel::Ray{origin, dir, kRayLength});
    for (const kel::RayCollisionData& hit : hits) {
        // The shooter's own cylinder holds the ray start and is normally not
        // reported; should Bullet report it anyway, it must not absorb the shot.
        if (hit.entity == shooter || !stops(registry, hit.entity, RayRule::Shot)) continue;
        const float distance = hit.fraction * kRayLength;
        if (gun.range > 0.0f && gun.range < distance) return;
        if (!registry.valid(hit.entity)) return;
        if (auto* health = registry.try_get<enemyHealth>(hit.entity)) health->health -= gun.damage;
        return;
    }
}

void create_muzzle_flash(kel::World& world, const glm::vec3& position) {
    const kel::ResourceHandle texture = world.load_asset("assets/textures/flash.png", kel::ResourceType::Texture, false);
    kel::Entity flash = world.create_entity("temp_light");
    flash.set_position(position).set_scale(glm::vec3(10.0f));
    flash.add_component<kel::PointLightComponent>(kel::PointLightComponent{glm::vec3(0.8f, 0.8f, 0.2f), 500.0f, false})
        .add_component<kel::LifetimeComponent>(kel::LifetimeComponent{0.05f})
        .add_component<kel::BillboardRenderComponent>(kel::BillboardRenderComponent{texture, false, true});
}

struct CameraPose {
    glm::vec3 position{0.0f};
    glm::quat rotation = glm::identity<glm::quat>();
};

// Places the gun model in front of the camera with a sideways sway while walking;
// returns where the model now is.
glm::vec3 place_gun_model(entt::registry& registry, entt::entity player_entity, Player& player,
                          const CameraPose& camera, float dt) {
    // Turns the model's forward axis to the camera's.
    const glm::quat model_turn = glm::angleAxis(-1.57079633f, glm::vec3(0.0f, 0.0f, 1.0f));
    const float sway = std::sin(5.0f * player.sway_time);
    const auto* controller = registry.try_get<kel::CharacterController>(player_entity);
    if (controller != nullptr && controller->horizontal_speed > kSwayMinSpeed) player.sway_time += dt;

    const GunData* gun = gun_in_hand(player);
    const glm::vec3 offset = gun != nullptr ? gun->view_offset : glm::vec3(0.0f);
    const glm::vec3 position = camera.position + camera.rotation * glm::vec3(offset.x + sway, offset.y, offset.z);

    if (registry.valid(player.gun_model)) {
        if (auto* transform = registry.try_get<kel::TransformComponent>(player.gun_model)) {
            transform->rotation = camera.rotation * model_turn;
            transform->position = position;
        }
    }
    return position;
}

void fire(entt::registry& registry, kel::World& world, entt::entity player_entity, Player& player,
          const CameraPose& camera, const glm::vec3& gun_position) {
    GunData* gun = gun_in_hand(player);
    if (gun == nullptr || !trigger_held()) return;
    if (player.shot_timer < gun->cooldown || gun->ammo <= 0) return;
    player.shot_timer = 0.0f;
    gun->ammo -= 1;

    const glm::vec3 forward = camera.rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    for (std::int32_t i = 0; i < gun->rays_per_shot; ++i) {
        cast_shot_ray(registry, world.m_collision_world, player_entity, camera.position,
                      ray_direction(forward, gun->spread), *gun);
    }

    auto& audio = registry.get<kel::AudioPlayerComponent>(player_entity);
    audio.play = true;
    audio.sound = gun->fire_sound;
    audio.mode = kel::AudioMode::FlatOnce;
    audio.position = glm::vec3(0.0f);

    create_muzzle_flash(world, gun_position + forward * gun->flash_distance);
}

}  // namespace

void weapon_system(entt::registry& registry, kel::World& world, float dt) {
    KEL_PROFILE_FUNCTION();
    const entt::entity camera_entity = world.get_camera();
    const auto* camera_transform = registry.valid(camera_entity)
                                       ? registry.try_get<kel::TransformComponent>(camera_entity)
                                       : nullptr;
    const bool has_camera = camera_transform != nullptr;
    const CameraPose camera = has_camera ? CameraPose{camera_transform->position, camera_transform->rotation}
                                         : CameraPose{};

    auto players = registry.view<kel::TransformComponent, kel::AudioPlayerComponent, Player>();
    for (const entt::entity entity : players) {
        Player& player = registry.get<Player>(entity);
        switch_gun(player);
        kel::MeshRenderComponent* model =
            registry.valid(player.gun_model) ? registry.try_get<kel::MeshRenderComponent>(player.gun_model) : nullptr;
        apply_gun_change(player, model);

        // Placing and firing need the view; without a camera there is none.
        if (has_camera) {
            const glm::vec3 gun_position = place_gun_model(registry, entity, player, camera, dt);
            fire(registry, world, entity, player, camera, gun_position);
        }
        player.shot_timer += dt;
    }
}

}  // namespace vorn
