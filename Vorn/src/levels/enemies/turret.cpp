/*
 * Turrets turn toward the player and shoot him. Once per frame, turret_system finds the player and
 * runs update_turret over a fixed list of turret heads. update_turret casts a ray toward the
 * player, marks a turret dead when its health is gone, then steps a two-state machine. Tracking
 * turns the head toward the player's horizontal heading and fires on a timer while he is in range.
 * Sweeping spins a stored direction until the player has been seen in range for alert_delay.
 * Bullets are movable entities whose contact callback damages the player or bounces them off solid
 * things.
 */
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "kel/collision/collision_shapes.h"
#include "kel/core/log.h"
#include "kel/ecs/components.h"
#include "kel/world/world.h"
#include "levels/enemies/enemy_sight.h"
#include "levels/levels.h"
#include "levels/pass_through.h"

namespace vorn {
namespace {

// The ray reaches far beyond any turret range, so range_squared, not the ray, limits how far the
// turret engages.
constexpr float kRayLength = 100000.0f;
constexpr std::int32_t kBulletDamage = 10;
constexpr const char* kShotSound = "assets/sounds/turret_shot.mp3";
constexpr const char* kRicochetSound = "assets/sounds/turret_ricochet.mp3";

// Orientation of a head aiming along a horizontal direction: the look-at frame
// turned by the head model's fixed offset, so that rotation * (1, 0, 0) is the aim.
glm::quat aim_rotation(const glm::vec3& direction) {
    // This offset is built once. The product with the look-at frame is normalized before slerp
    // uses it.
    static const glm::quat model_offset(glm::vec3(-glm::half_pi<float>(), glm::half_pi<float>(), 0.0f));
    return glm::normalize(glm::quatLookAt(direction, glm::vec3(0.0f, 0.0f, 1.0f)) * model_offset);
}

// amount is turn_rate * dt, a fraction of the remaining turn, so the head eases in. With turn_rate
// 2 and dt 0.1 it closes 20% of the gap each frame.
glm::quat turn_towards(const glm::quat& current, const glm::quat& target, float amount) {
    return glm::normalize(glm::slerp(current, target, amount));
}

// The death marker is added once; further calls for an entity already marked do nothing.
void mark_dead(entt::registry& registry, entt::entity entity) {
    if (!registry.any_of<kel::DeathComponent>(entity)) registry.emplace<kel::DeathComponent>(entity);
}

// ricochet_lifetime is the firing turret's value, copied when the bullet was made. Each bounce
// resets the bullet's remaining time to it, so a bullet can keep bouncing as long as its hits come
// sooner.
void turret_bullet_contact(entt::registry& registry, kel::World& world, float ricochet_lifetime,
                           const kel::CollisionData& data) {
    if (!registry.valid(data.self) || !registry.valid(data.other)) return;
    // A hit on the player deals 10 damage and ends the bullet at once, with no bounce.
    if (auto* player = registry.try_get<Player>(data.other)) {
        player->take_damage(kBulletDamage);
        mark_dead(registry, data.self);
        return;
    }
    // Walls, door leaves and other solid things make it bounce; volumes, enemies
    // and turrets let it fly on.
    const auto* other = registry.try_get<kel::CollisionComponent>(data.other);
    // Contacts with entities that have no collision component are ignored, and so are contacts
    // with turrets, including the head that fired the bullet.
    if (other == nullptr || registry.any_of<TurretComponent>(data.other)) return;
    if (!other->solid && !registry.any_of<Door>(data.other)) return;

    if (auto* velocity = registry.try_get<kel::VelocityComponent>(data.self)) {
        // This reflects the velocity about the contact normal, v - 2(v·n)n. For v (10, 0, 0) and n
        // (-1, 0, 0) the result is (-10, 0, 0), so speed is kept when n has unit length.
        velocity->velocity -= 2.0f * glm::dot(velocity->velocity, data.normal) * data.normal;
    }
    if (auto* audio = registry.try_get<kel::AudioPlayerComponent>(data.self)) {
        audio->play = true;
        // The bullet's own audio player plays the ricochet once, placed at the contact point on
        // the object hit.
        audio->sound = world.load_asset(kRicochetSound, kel::ResourceType::Audio, false);
        audio->mode = kel::AudioMode::PositionalOnce;
        audio->position = data.position_on_other;
    }
    if (auto* lifetime = registry.try_get<kel::LifetimeComponent>(data.self)) {
        lifetime->time_left = ricochet_lifetime;
    }
}

void fire_bullet(entt::registry& registry, kel::World& world, const TurretComponent& turret,
                 const glm::vec3& position, const glm::quat& rotation) {
    kel::AudioPlayerComponent bullet_audio;
    bullet_audio.volume = 0.2f;
    const float ricochet_lifetime = turret.ricochet_lifetime;
    // The callback holds the registry and world by reference, so both must outlive every bullet it
    // is attached to.
    kel::CollisionCallback on_contact = [&registry, &world, ricochet_lifetime](kel::CollisionData data) {
        turret_bullet_contact(registry, world, ricochet_lifetime, data);
    };
    // The bullet starts at the head's centre and flies along rotation * (1, 0, 0), the aim axis
    // that aim_rotation sets up, at bullet_speed.
    world.create_entity("turret_bullet")
        .set_position(position)
        .set_scale(glm::vec3(4.0f))
        .add_component<kel::VelocityComponent>(
            kel::VelocityComponent{rotation * glm::vec3(1.0f, 0.0f, 0.0f) * turret.bullet_speed})
        .add_component<kel::BillboardRenderComponent>(kel::BillboardRenderComponent{turret.bullet_texture, false, true})
        .add_component<kel::LifetimeComponent>(kel::LifetimeComponent{turret.bullet_lifetime})
        .add_component<kel::AudioPlayerComponent>(bullet_audio)
        .add_component<kel::CollisionComponent>(kel::make_collision_shape<btSphereShape>(1.0f), std::move(on_contact),
                                                kel::CollisionMotion::Movable, false);
}

void play_shot(kel::World& world, kel::AudioPlayerComponent& audio, const glm::vec3& position) {
    audio.volume = 0.5f;
    audio.play = true;
    audio.sound = world.load_asset(kShotSound, kel::ResourceType::Audio, false);
    // Placed at the head, so that the player hears where the shots come from.
    audio.mode = kel::AudioMode::PositionalOnce;
    audio.position = position;
}

void update_turret(entt::registry& registry, kel::World& world, entt::entity entity, const PlayerSighting& player,
                   float dt) {
    const glm::vec3 position = registry.get<kel::TransformComponent>(entity).position;
    const glm::vec3 d = player.position - position;
    const float d2 = glm::dot(d, d);

    // A player exactly at the head gives no direction to look along.
    std::vector<kel::RayCollisionData> hits;
    // When d2 is zero, hits stays empty, so sight_hit is null below and Tracking leaves the alert
    // timer as it is.
    if (d2 > 0.0f) {
        hits = world.m_collision_world.send_ray(kel::Ray{position, d / std::sqrt(d2), kRayLength});
    }
    const glm::quat rotation = glm::normalize(registry.get<kel::TransformComponent>(entity).rotation);

    // A turret that runs out of health is only marked here; it still aims and may fire for the
    // rest of this frame.
    if (const auto* health = registry.try_get<enemyHealth>(entity); health != nullptr && health->health < 1) {
        mark_dead(registry, entity);
    }

    // Sight ends at the first solid thing or door; volumes and enemies are seen through.
    const kel::RayCollisionData* sight_hit = first_stopping_hit(registry, hits, RayRule::Sight);
    const bool seen = sight_hit != nullptr && sees_player(*sight_hit, player);
    // Squared lengths are compared, so range_squared 250000 means a range of 500 units.
    const bool in_range = d2 <= registry.get<TurretComponent>(entity).range_squared;

    switch (registry.get<TurretComponent>(entity).state) {
        case TurretState::Tracking: {
            glm::quat new_rotation = rotation;
            const glm::vec3 horizontal(d.x, d.y, 0.0f);
            // Straight above or below the head there is no heading to turn to.
            if (glm::dot(horizontal, horizontal) > 0.0f) {
                const TurretComponent& turret = registry.get<TurretComponent>(entity);
                new_rotation = turn_towards(rotation, aim_rotation(glm::normalize(horizontal)), turret.turn_rate * dt);
            }
            registry.get<kel::TransformComponent>(entity).rotation = new_rotation;

            TurretComponent& turret = registry.get<TurretComponent>(entity);
            turret.fire_timer += dt;
            // The fire timer keeps growing while the player is out of range. A player who enters
            // range after fire_interval has passed is therefore shot on that frame.
            if (turret.fire_timer >= turret.fire_interval && in_range) {
                turret.fire_timer = 0.0f;
                fire_bullet(registry, world, turret, position, new_rotation);
                play_shot(world, registry.get<kel::AudioPlayerComponent>(entity), position);
            }

            // With no sight hit at all, the alert timer is left as it is and the turret keeps
            // tracking.
            if (sight_hit != nullptr) {
                TurretComponent& t = registry.get<TurretComponent>(entity);
                // The alert timer counts continuous time with the player hidden or out of range.
                // After alert_delay the turret switches to Sweeping, and any frame that sees him
                // in range resets the count.
                if (!seen || !in_range) {
                    t.alert_timer += dt;
                    if (t.alert_timer >= t.alert_delay) {
                        t.state = TurretState::Sweeping;
                        t.alert_timer = 0.0f;
                    }
                } else {
                    t.alert_timer = 0.0f;
                }
            }
            break;
        }
        case TurretState::Sweeping: {
            TurretComponent& turret = registry.get<TurretComponent>(entity);
            const float a = turret.sweep_speed * dt;
            const glm::vec3 s = turret.sweep_direction;
            // This turns sweep_direction about z by a = sweep_speed * dt. For s = (1, 0) and a =
            // π/2 the result is (0, 1).
            glm::vec3 swept(std::cos(a) * s.x - std::sin(a) * s.y, std::cos(a) * s.y + std::sin(a) * s.x, 0.0f);
            // A zero direction cannot be turned; start the sweep over along +x.
            swept = glm::dot(swept, swept) > 0.0f ? glm::normalize(swept) : glm::vec3(1.0f, 0.0f, 0.0f);
            swept.z = 0.0f;
            turret.sweep_direction = swept;
            // The head turns toward -swept, at most turn_rate * dt of the remaining gap each
            // frame, so it trails the stored direction.
            registry.get<kel::TransformComponent>(entity).rotation =
                turn_towards(rotation, aim_rotation(-swept), turret.turn_rate * dt);

            // In Sweeping, the alert builds only while the player is both seen and in range.
            // Losing either resets it, so a return to Tracking needs alert_delay without a break.
            if (!seen) {
                turret.alert_timer = 0.0f;
            } else if (in_range) {
                turret.alert_timer += dt;
                if (turret.alert_timer >= turret.alert_delay) {
                    turret.state = TurretState::Tracking;
                    turret.alert_timer = 0.0f;
                }
            } else {
                turret.alert_timer = 0.0f;
            }
            break;
        }
        default:
            kel::log(kel::LOG_ERROR, "turret state defaulted");
            break;
    }
}

}  // namespace

void turret_system(entt::registry& registry, kel::World& world, float dt) {
    // One sighting, taken before any turret moves, serves every turret this frame. With no player,
    // no turret updates.
    const std::optional<PlayerSighting> player = find_player(registry);
    if (!player) return;
    // Firing creates entities with the same components; walk a fixed list.
    std::vector<entt::entity> turrets;
    // Bullets made during the loop get a transform and an audio player but no TurretComponent. The
    // list is still fixed before any turret fires, so entities created while walking cannot
    // disturb the loop.
    for (const entt::entity entity :
         registry.view<kel::TransformComponent, TurretComponent, kel::AudioPlayerComponent>()) {
        turrets.push_back(entity);
    }
    for (const entt::entity entity : turrets) update_turret(registry, world, entity, *player, dt);
}

}  // namespace vorn
