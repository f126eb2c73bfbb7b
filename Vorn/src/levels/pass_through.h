#pragma once
// What shots, sight lines and enemy projectiles go through: volumes that nothing
// collides with (door triggers, fog slabs, pickups, the level end, bullets).
#include <vector>

#include "kel/collision/collision_world.h"
#include "kel/ecs/registry.h"

namespace vorn {

// A valid entity whose collision object is not solid and that has no health.
bool passes_through(const entt::registry& registry, entt::entity entity);

// First hit, nearest first, that does not pass through: a solid thing or
// something that can take damage. Null when every hit passes through.
const kel::RayCollisionData* first_blocking_hit(const entt::registry& registry,
                                                const std::vector<kel::RayCollisionData>& hits);

}  // namespace vorn
