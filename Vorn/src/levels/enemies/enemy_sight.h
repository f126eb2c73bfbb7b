#pragma once
// What the enemies share: finding the player and reading sight lines.
#include <optional>

#include <glm/vec3.hpp>

#include "kel/collision/collision_world.h"
#include "kel/ecs/registry.h"

namespace vorn {

struct PlayerSighting {
    entt::entity entity = entt::null;
    glm::vec3 position{0.0f};
    // Null when the player has no collision object: he can then never be seen.
    const btCollisionObject* collision_object = nullptr;
};

// The entity with a CharacterController and a transform, if the level has one.
std::optional<PlayerSighting> find_player(entt::registry& registry);

// Whether the hit is the player's own collision object.
bool sees_player(const kel::RayCollisionData& hit, const PlayerSighting& player);

}  // namespace vorn
