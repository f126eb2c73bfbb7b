/*
 * Finds the player and judges sight lines from ray hits. find_player takes the first entity that
 * has both a character controller and a transform, copying its position and, when it has one, its
 * collision object. first_solid_hit walks a hit list in the order given and returns the first hit
 * on a live, solid entity. sees_player then checks whether that hit is on the player's collision
 * object.
 */
#include "levels/enemy_sight.h"

#include "kel/ecs/components.h"
#include "kel/ecs/systems/character_controller_system.h"

namespace vorn {

std::optional<PlayerSighting> find_player(entt::registry& registry) {
    auto view = registry.view<kel::CharacterController, kel::TransformComponent>();
    for (const entt::entity entity : view) {
        PlayerSighting player;
        player.entity = entity;
        player.position = registry.get<kel::TransformComponent>(entity).position;
        if (const auto* collision = registry.try_get<kel::CollisionComponent>(entity)) {
            player.collision_object = collision->collision_object;
        }
        return player;
    }
    return std::nullopt;
}

const kel::RayCollisionData* first_solid_hit(entt::registry& registry,
                                             const std::vector<kel::RayCollisionData>& hits) {
    for (const kel::RayCollisionData& hit : hits) {
        // Hits on destroyed entities are skipped, as are non-solid ones such as unlocked door
        // leaves, whose solid flag door_system clears.
        if (!registry.valid(hit.entity)) continue;
        const auto* collision = registry.try_get<kel::CollisionComponent>(hit.entity);
        if (collision != nullptr && collision->solid) return &hit;
    }
    return nullptr;
}

bool sees_player(const kel::RayCollisionData& hit, const PlayerSighting& player) {
    // A player without a collision object is never seen, so a hit with a null object cannot match
    // it.
    return player.collision_object != nullptr && hit.object == player.collision_object;
}

}  // namespace vorn
