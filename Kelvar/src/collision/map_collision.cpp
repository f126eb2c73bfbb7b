// Collision shapes of map geometry: convex hulls per polygon for small sets, and the map's
// static collision object, one triangle mesh over the world model's faces.
#include <cmath>

#include <glm/geometric.hpp>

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

bool is_finite(const bsp::Vertex& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

glm::vec3 position_of(const bsp::Vertex& v) { return {v.x, v.y, v.z}; }

// The triangle (a, c, b) of a face fan spans an area and has finite corners.
bool is_usable_triangle(const BspResource& map, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const bsp::Vertex &va = map.m_vertices[a], &vb = map.m_vertices[b], &vc = map.m_vertices[c];
    if (!is_finite(va) || !is_finite(vb) || !is_finite(vc)) return false;
    const glm::vec3 pa = position_of(va);
    return glm::length(glm::cross(position_of(vc) - pa, position_of(vb) - pa)) >= 1.1920929e-7f;
}

// Appends the fan of one face as the renderer draws it: (corner 0, corner k + 1, corner k), the
// corners being the start points of the face's edges as walked. False when it gives no triangle.
bool append_face_fan(const BspResource& map, const bsp::Face& face, std::vector<std::uint32_t>& corners,
                     std::vector<int>& indices) {
    corners.clear();
    for (std::int32_t j = 0; j < face.edge_count; ++j) {
        const std::int32_t e = map.m_ledges[std::size_t(face.first_edge) + std::size_t(j)];
        const bsp::Edge& edge = map.m_edges[std::size_t(e < 0 ? -std::int64_t(e) : e)];
        corners.push_back(e > 0 ? edge.v[0] : edge.v[1]);
    }
    bool any = false;
    for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
        if (!is_usable_triangle(map, corners[0], corners[k], corners[k + 1])) continue;
        indices.push_back(int(corners[0]));
        indices.push_back(int(corners[k + 1]));
        indices.push_back(int(corners[k]));
        any = true;
    }
    return any;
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

MapCollisionTriangles map_collision_triangles(const BspResource& map) {
    MapCollisionTriangles out;
    if (map.m_num_models == 0) return out;
    out.positions.reserve(map.m_vertices.size() * 3);
    for (const bsp::Vertex& v : map.m_vertices) out.positions.insert(out.positions.end(), {v.x, v.y, v.z});

    const bsp::Model& world = map.m_models[0];
    out.indices.reserve(std::size_t(world.face_count) * 6);
    std::vector<std::uint32_t> corners;
    for (std::int32_t f = world.first_face; f < world.first_face + world.face_count; ++f) {
        if (!append_face_fan(map, map.m_faces[std::size_t(f)], corners, out.indices)) ++out.skipped_faces;
    }
    if (out.skipped_faces > 0) {
        log_format(LOG_WARNING, "map collision: %d degenerate face polygon(s) left out", out.skipped_faces);
    }
    return out;
}

btCollisionObject* CollisionWorld::build_map_collision(const BspResource& map) {
    MapCollisionTriangles triangles = map_collision_triangles(map);
    return build_triangle_mesh_collision(std::move(triangles.positions), std::move(triangles.indices));
}

}  // namespace kel
