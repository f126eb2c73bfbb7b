/*
 * Builds a map's collision mesh on a worker thread and hands it over only for the map it was
 * started for. A result that is discarded or mismatched is deleted.
 */
#include "kel/world/background_map_collision.h"

#include <utility>

namespace kel {

void BackgroundMapCollision::start(ResourceHandle map_handle, const BspResource& map) {
    discard();
    MapCollisionTriangles triangles = map_collision_triangles(map);
    m_map = map_handle;
    // The triangles are moved into the task, so the worker owns its input outright.
    m_build = std::async(std::launch::async, [triangles = std::move(triangles)]() mutable {
        return build_triangle_mesh_collision(std::move(triangles.positions), std::move(triangles.indices));
    });
}

btCollisionObject* BackgroundMapCollision::take(ResourceHandle map_handle) {
    if (!m_build.valid()) return nullptr;
    if (m_map != map_handle) {
        discard();
        return nullptr;
    }
    return m_build.get();
}

void BackgroundMapCollision::discard() {
    // get() blocks until the worker finishes, then the built object is deleted.
    if (m_build.valid()) delete m_build.get();
}

}  // namespace kel
