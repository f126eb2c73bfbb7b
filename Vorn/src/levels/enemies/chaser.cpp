#include <cmath>
#include <cstdlib>
#include <vector>

#include <glm/geometric.hpp>

#include "kel/collision/collision_shapes.h"
#include "kel/core/log.h"
#include "kel/ecs/components.h"
#include "kel/world/world.h"
#include "levels/enemies/enemy_sight.h"
#include "levels/levels.h"
#include "levels/pass_through.h"

namespace vorn {
namespace {

constexpr float kRayLength = 100000.0f;
constexpr float kWakeDistanceSquared = 500000.0f;
constexpr float kClimbSpeed = 100.0f;
constexpr float kFallSpeed = 100.0f;
constexpr float kProjectileLifetime = 15.0f;
constexpr std::int32_t kProjectileDamage = 15;
constexpr int kLastWalkFrame = 3;
constexpr int kWindUpFrame = 5;
constexpr int kThrowFrame = 6;

void mark_dead(entt::registry& registry, entt::entity entity) {
    if (!registry.any_of<kel::DeathComponent>(entity)) registry.emplace<kel::DeathComponent>(entity);
}

void chaser_projectile_contact(entt::registry& registry, const kel::CollisionData& data) {
    if (!registry.valid(data.self) || !registry.valid(data.other)) return;
    if (registry.any_of<ChaseEnemyComponent>(data.other)) return;
    // Triggers, fog, pickups and bullets are flown through; door leaves are not.
    if (!stops(registry, data.other, RayRule::Shot)) return;
    if (auto* player = registry.try_get<Player>(data.other)) player->take_damage(kProjectileDamage);
    mark_dead(registry, data.self);
}

void throw_projectile(entt::registry& registry, kel::World& world, ChaseEnemyComponent& chaser,
                      const glm::vec3& position, const glm::vec3& direction) {
    // A chaser built without a shape still throws radius-1 spheres; all of its
    // projectiles share the one sphere, which each keeps alive.
    if (!chaser.projectile_shape) chaser.projectile_shape = kel::make_collision_shape<btSphereShape>(1.0f);
    kel::CollisionCallback on_contact = [&registry](kel::CollisionData data) {
        chaser_projectile_contact(registry, data);
    };
    const kel::CollisionShapePtr shape = chaser.projectile_shape;
    const glm::vec3 velocity = direction * chaser.projectile_speed;
    const kel::ResourceHandle texture = chaser.projectile_texture;
    world.create_entity("chase_enemy_projectile")
        .set_position(position)
        .set_scale(glm::vec3(4.0f))
        .add_component<kel::VelocityComponent>(kel::VelocityComponent{velocity})
        .add_component<kel::BillboardRenderComponent>(kel::BillboardRenderComponent{texture, false, true})
        .add_component<kel::LifetimeComponent>(kel::LifetimeComponent{kProjectileLifetime})
        .add_component<kel::CollisionComponent>(shape, std::move(on_contact), kel::CollisionMotion::Movable, false);
}

// Half the deaths of a random dropper leave nothing; the rest leave small health,
// small armour or ammunition for the gun in hand, evenly.
void drop_item(kel::World& world, const ChaseEnemyComponent& chaser, const glm::vec3& position) {
    if (chaser.has_drop) {
        spawn_item_pickup(world, chaser.drop_type, 1, position);
        return;
    }
    if (!chaser.random_drop || std::rand() % 2 == 0) return;
    static constexpr std::int32_t kRandomItems[3] = {8, 0, 2};
    spawn_item_pickup(world, kRandomItems[std::rand() % 3], 0, position);
}

// Advances the animation clock; true when the frame time is up.
bool next_frame_due(ChaseEnemyComponent& chaser, float dt) {
    chaser.frame_timer += dt;
    if (chaser.frame_timer < chaser.frame_time) return false;
    chaser.frame_timer = 0.0f;
    return true;
}

void start_attack_when_ready(ChaseEnemyComponent& chaser, kel::WorldSpriteRenderComponent& sprite) {
    if (chaser.attack_timer < chaser.attack_delay) return;
    chaser.state = ChaserState::Attacking;
    chaser.frame_timer = 0.0f;
    sprite.current_frame = kWindUpFrame;
}

// Sight, attack timer and the idle / chasing / attacking states from ray A's
// first hit that ends sight (volumes and other enemies are seen through).
void think(entt::registry& registry, kel::World& world, entt::entity entity, const PlayerSighting& player,
           const glm::vec3& position, const glm::vec3& direction, const kel::RayCollisionData& sight_hit, float dt) {
    const float h = kRayLength * sight_hit.fraction;
    const bool seen = sees_player(sight_hit, player);

    ChaseEnemyComponent& chaser = registry.get<ChaseEnemyComponent>(entity);
    auto& sprite = registry.get<kel::WorldSpriteRenderComponent>(entity);
    glm::vec3& velocity = registry.get<kel::VelocityComponent>(entity).velocity;
    if (seen && h <= chaser.attack_distance) chaser.attack_timer += dt;
    const bool wants_chase = seen && chaser.min_chase_distance < h && h < chaser.max_chase_distance;

    switch (chaser.state) {
        case ChaserState::Idle:
            sprite.current_frame = 0;
            if (wants_chase) chaser.state = ChaserState::Chasing;
            start_attack_when_ready(chaser, sprite);
            break;
        case ChaserState::Chasing:
            if (next_frame_due(chaser, dt)) {
                sprite.current_frame = sprite.current_frame >= kLastWalkFrame ? 0 : sprite.current_frame + 1;
            }
            if (wants_chase) {
                velocity.x = direction.x * chaser.chase_speed;
                velocity.y = direction.y * chaser.chase_speed;
            } else {
                chaser.state = ChaserState::Idle;
            }
            start_attack_when_ready(chaser, sprite);
            break;
        case ChaserState::Attacking:
            if (next_frame_due(chaser, dt)) ++sprite.current_frame;
            if (sprite.current_frame >= kThrowFrame) {
                chaser.attack_timer = 0.0f;
                chaser.state = ChaserState::Idle;
                sprite.current_frame = 0;
                throw_projectile(registry, world, chaser, position, direction);
            }
            break;
        default:
            kel::log(kel::LOG_ERROR, "Enemy sprite state defaulted");
            break;
    }
}

// Falls while its feet are above the floor; climbs while a step or the floor
// itself is above its knees. Climbing wins. Volumes are neither floor nor step.
void keep_on_ground(const kel::World& world, entt::entity entity, const glm::vec3& position, float half_height,
                    glm::vec3& velocity) {
    const entt::registry& registry = world.m_registry;
    const float feet = position.z - half_height;
    const auto below = world.m_collision_world.send_ray(kel::Ray{position, glm::vec3(0.0f, 0.0f, -1.0f), kRayLength});
    const kel::RayCollisionData* floor = first_stopping_hit(registry, below, RayRule::Ground);
    if (floor != nullptr && feet > position.z - kRayLength * floor->fraction) velocity.z = -kFallSpeed;

    auto above = world.m_collision_world.send_ray(
        kel::Ray{glm::vec3(position.x, position.y, feet), glm::vec3(0.0f, 0.0f, 1.0f), kRayLength});
    if (!above.empty() && above.front().entity == entity) above.erase(above.begin());
    const kel::RayCollisionData* step = first_stopping_hit(registry, above, RayRule::Ground);
    if (step != nullptr && position.z + 0.5f * half_height > feet + kRayLength * step->fraction) {
        velocity.z = kClimbSpeed;
    }
}

void update_chaser(entt::registry& registry, kel::World& world, entt::entity entity, const PlayerSighting& player,
                   float dt) {
    const kel::TransformComponent& transform = registry.get<kel::TransformComponent>(entity);
    const glm::vec3 position = transform.position;
    const float half_height = transform.scale.y;
    const glm::vec3 d = player.position - position;
    const float d2 = glm::dot(d, d);
    if (d2 > kWakeDistanceSquared) {
        registry.get<kel::VelocityComponent>(entity).velocity = glm::vec3(0.0f);
        return;
    }

    // A player standing exactly at the chaser gives no direction: nothing to sight.
    const glm::vec3 direction = d2 > 0.0f ? d / std::sqrt(d2) : glm::vec3(0.0f);
    std::vector<kel::RayCollisionData> hits;
    if (d2 > 0.0f) hits = world.m_collision_world.send_ray(kel::Ray{position, direction, kRayLength});

    if (const auto* health = registry.try_get<enemyHealth>(entity); health != nullptr && health->health < 1) {
        const ChaseEnemyComponent drop = registry.get<ChaseEnemyComponent>(entity);
        drop_item(world, drop, position);
        mark_dead(registry, entity);
    }

    registry.get<kel::VelocityComponent>(entity).velocity = glm::vec3(0.0f);
    // Without a hit that ends sight (the player has no solid collision object) there is nothing to measure.
    if (const kel::RayCollisionData* sight_hit = first_stopping_hit(registry, hits, RayRule::Sight)) {
        think(registry, world, entity, player, position, direction, *sight_hit, dt);
    }
    keep_on_ground(world, entity, position, half_height, registry.get<kel::VelocityComponent>(entity).velocity);
}

}  // namespace

void chaser_system(entt::registry& registry, kel::World& world, float dt) {
    const std::optional<PlayerSighting> player = find_player(registry);
    if (!player) return;
    // Drops and projectiles create entities while we walk; walk a fixed list.
    std::vector<entt::entity> chasers;
    for (const entt::entity entity : registry.view<kel::TransformComponent, ChaseEnemyComponent,
                                                   kel::VelocityComponent, kel::WorldSpriteRenderComponent>()) {
        chasers.push_back(entity);
    }
    for (const entt::entity entity : chasers) update_chaser(registry, world, entity, *player, dt);
}

}  // namespace vorn
