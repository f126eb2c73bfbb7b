/*
 * Applies the RayRule table to ray hits: stops decides for one entity, and first_stopping_hit
 * walks a hit list in the order given and returns the first hit that stops accepts.
 */
#include "levels/pass_through.h"

#include "levels/game_components.h"

namespace vorn {

bool stops(const entt::registry& registry, entt::entity entity, RayRule rule) {
    if (!registry.valid(entity)) return true;
    const auto* collision = registry.try_get<kel::CollisionComponent>(entity);
    if (collision == nullptr || collision->solid) return true;
    switch (rule) {
        case RayRule::Sight: return registry.any_of<Door>(entity);
        case RayRule::Shot: return registry.any_of<Door, enemyHealth>(entity);
        case RayRule::Ground: return registry.any_of<enemyHealth>(entity);
    }
    // Any rule value outside the three cases stops the ray.
    return true;
}

const kel::RayCollisionData* first_stopping_hit(const entt::registry& registry,
                                                const std::vector<kel::RayCollisionData>& hits, RayRule rule) {
    for (const kel::RayCollisionData& hit : hits) {
        // The pointer refers into hits, so it is only usable while that vector lives.
        if (stops(registry, hit.entity, rule)) return &hit;
    }
    return nullptr;
}

}  // namespace vorn
