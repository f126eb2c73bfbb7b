// Ray queries: every object the ray enters, nearest first.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "collision/bullet_conversions.h"
#include "kel/collision/collision_world.h"
#include "kel/core/profile.h"

namespace kel {

namespace {

// Collects every hit. The closest hit fraction is never lowered, so Bullet goes on
// reporting the objects behind the first one; and a triangle mesh, which tests its
// further triangles against the fraction returned here, reports every triangle the
// ray crosses, as a compound reports every child.
class MyRayResultCallback : public btCollisionWorld::RayResultCallback {
public:
    explicit MyRayResultCallback(const glm::vec3& segment) : m_segment(segment) {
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
        if (result.m_collisionObject->getCollisionShape()->isConcave() && !move_onto_margin(hit)) {
            return m_closestHitFraction;
        }
        m_hits.push_back(hit);
        return m_closestHitFraction;
    }

    std::vector<RayCollisionData> m_hits;

private:
    // Convex shapes are hit on their collision margin; a mesh's triangles are hit on the
    // triangle itself. Moving the hit back by the margin along the ray makes the map's mesh
    // answer as its faces' hulls did; a ray starting within the margin does not hit it, as a
    // ray starting inside a convex shape does not.
    bool move_onto_margin(RayCollisionData& hit) const {
        const float length = glm::length(m_segment);
        const float cosine = std::fabs(glm::dot(hit.normal, m_segment)) / length;
        if (!(cosine > 1e-6f)) return true;
        const float margin = float(hit.object->getCollisionShape()->getMargin());
        hit.fraction -= margin / (cosine * length);
        return hit.fraction >= 0.0f;
    }

    glm::vec3 m_segment;
};

// A ray through the edge two triangles of a face share hits both: one hit per object and
// place, as the face's hull gave.
void drop_shared_edge_hits(std::vector<RayCollisionData>& hits) {
    constexpr float kSamePlace = 1e-6f;
    const auto repeated = std::unique(hits.begin(), hits.end(), [](const RayCollisionData& a, const RayCollisionData& b) {
        return a.object == b.object && b.fraction - a.fraction <= kSamePlace &&
               a.object->getCollisionShape()->isConcave();
    });
    hits.erase(repeated, hits.end());
}

bool is_finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

std::vector<RayCollisionData> CollisionWorld::send_ray(const Ray& ray) const {
    KEL_PROFILE_FUNCTION();
    const glm::vec3 from = ray.origin;
    const glm::vec3 to = ray.origin + ray.direction * ray.length;
    // Bullet normalises the segment's direction: a point or a non-finite ray has none.
    if (!is_finite(from) || !is_finite(to) || glm::dot(to - from, to - from) <= 0.0f) return {};

    MyRayResultCallback callback(to - from);
    m_world->rayTest(to_bullet(from), to_bullet(to), callback);
    std::sort(callback.m_hits.begin(), callback.m_hits.end(),
              [](const RayCollisionData& a, const RayCollisionData& b) { return a.fraction < b.fraction; });
    drop_shared_edge_hits(callback.m_hits);
    return std::move(callback.m_hits);
}

}  // namespace kel
