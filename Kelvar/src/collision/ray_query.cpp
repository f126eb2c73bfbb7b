// Ray queries: every object the ray enters, nearest first.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "collision/bullet_conversions.h"
#include "kel/collision/collision_world.h"
#include "kel/core/profile.h"

namespace kel {

namespace {

// Collects every hit. Returning 0 never lowers the closest hit fraction, so
// Bullet goes on reporting the objects behind the first one.
class MyRayResultCallback : public btCollisionWorld::RayResultCallback {
public:
    MyRayResultCallback() {
        m_closestHitFraction = 1.0f;
        m_collisionObject = nullptr;
        m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
        m_collisionFilterMask = btBroadphaseProxy::AllFilter;
        m_flags = 0;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return (proxy->m_collisionFilterGroup & m_collisionFilterMask) != 0 &&
               (m_collisionFilterGroup & proxy->m_collisionFilterMask) != 0;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool /*normal_in_world_space*/) override {
        RayCollisionData hit;
        hit.entity = user_index_to_entity(result.m_collisionObject->getUserIndex());
        hit.object = result.m_collisionObject;
        // Bullet passes a pointer to a local of its own call; keep the value.
        if (result.m_localShapeInfo != nullptr) hit.shape_info = *result.m_localShapeInfo;
        hit.normal = to_glm(result.m_hitNormalLocal);
        hit.fraction = result.m_hitFraction;
        m_hits.push_back(hit);
        return 0.0f;
    }

    std::vector<RayCollisionData> m_hits;
};

bool is_finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

std::vector<RayCollisionData> CollisionWorld::send_ray(const Ray& ray) const {
    KEL_PROFILE_FUNCTION();
    const glm::vec3 from = ray.origin;
    const glm::vec3 to = ray.origin + ray.direction * ray.length;
    // Bullet normalises the segment's direction: a point or a non-finite ray has none.
    if (!is_finite(from) || !is_finite(to) || glm::dot(to - from, to - from) <= 0.0f) return {};

    MyRayResultCallback callback;
    m_world->rayTest(to_bullet(from), to_bullet(to), callback);
    std::sort(callback.m_hits.begin(), callback.m_hits.end(),
              [](const RayCollisionData& a, const RayCollisionData& b) { return a.fraction < b.fraction; });
    return std::move(callback.m_hits);
}

}  // namespace kel
