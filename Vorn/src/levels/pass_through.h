#pragma once
// What stops a ray or a thrown thing, and what it goes through. Volumes that
// nothing collides with (door triggers, fog slabs, pickups, the level end,
// bullets) are passed by every rule. Door leaves are not solid while unlocked, so
// that they never block movement, but nothing is seen or shot through one.
#include <vector>

#include "kel/collision/collision_world.h"
#include "kel/ecs/registry.h"

namespace vorn {

enum class RayRule {
    // Enemy sight lines: solid things and door leaves. Enemies are seen through.
    Sight,
    // Hit-scan shots and projectiles: solid things, what can take damage, door leaves.
    Shot,
    // The chaser's floor and step probes: solid things and what can take damage.
    Ground,
};

// Whether the entity stops a ray under the rule. An invalid entity, or one
// without a collision component, always stops it.
bool stops(const entt::registry& registry, entt::entity entity, RayRule rule);

// First hit, nearest first, that stops the ray under the rule; null when every
// hit is passed.
const kel::RayCollisionData* first_stopping_hit(const entt::registry& registry,
                                                const std::vector<kel::RayCollisionData>& hits, RayRule rule);

}  // namespace vorn
