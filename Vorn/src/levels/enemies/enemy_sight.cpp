/*
 * Holds the sight code that turrets and chasers share. find_player takes the first entity that has
 * a character controller and a transform, and records its position and collision object.
 * sees_player compares a ray hit against that object, so a player without collision is never seen.
 */
#include "levels/enemies/enemy_sight.h"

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

bool sees_player(const kel::RayCollisionData& hit, const PlayerSighting& player) {
    return player.collision_object != nullptr && hit.object == player.collision_object;
}

}  // namespace vorn
