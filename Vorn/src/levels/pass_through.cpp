#include "levels/pass_through.h"

#include "levels/game_components.h"

namespace vorn {

bool passes_through(const entt::registry& registry, entt::entity entity) {
    if (!registry.valid(entity)) return false;
    const auto* collision = registry.try_get<kel::CollisionComponent>(entity);
    return collision != nullptr && !collision->solid && !registry.any_of<enemyHealth>(entity);
}

const kel::RayCollisionData* first_blocking_hit(const entt::registry& registry,
                                                const std::vector<kel::RayCollisionData>& hits) {
    for (const kel::RayCollisionData& hit : hits) {
        if (!passes_through(registry, hit.entity)) return &hit;
    }
    return nullptr;
}

}  // namespace vorn
