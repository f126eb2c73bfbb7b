// The map's static collision object: one convex hull per face polygon.
#include <cmath>

#include "kel/collision/collision_world.h"
#include "kel/core/log.h"
#include "kel/resources/bsp_resource.h"

namespace kel {

namespace {

bool has_finite_corners(const std::vector<Vertex>& polygon) {
    for (const Vertex& vertex : polygon) {
        if (!std::isfinite(vertex.position.x) || !std::isfinite(vertex.position.y) ||
            !std::isfinite(vertex.position.z)) {
            return false;
        }
    }
    return true;
}

}  // namespace

btCollisionObject* build_polygon_collision(const std::vector<std::vector<Vertex>>& polygons) {
    auto compound = make_collision_shape<btCompoundShape>(true, 0);
    int skipped = 0;
    for (const std::vector<Vertex>& polygon : polygons) {
        if (polygon.size() < 3 || !has_finite_corners(polygon)) {
            ++skipped;
            continue;
        }
        auto* hull = new btConvexHullShape();
        for (const Vertex& vertex : polygon) {
            hull->addPoint(btVector3(vertex.position.x, vertex.position.y, vertex.position.z), true);
        }
        hull->optimizeConvexHull();
        if (hull->getNumPoints() < 3) {
            // Collinear or coincident corners: nothing to collide with.
            delete hull;
            ++skipped;
            continue;
        }
        compound->addChildShape(btTransform::getIdentity(), hull);
    }
    if (skipped > 0) {
        log_format(LOG_WARNING, "map collision: %d degenerate face polygon(s) left out", skipped);
    }
    return new CollisionObject(std::move(compound));
}

btCollisionObject* CollisionWorld::build_map_collision(const BspResource& map) {
    if (map.m_num_models == 0) return build_polygon_collision({});
    return build_polygon_collision(model_polygons(map, 0));
}

}  // namespace kel
