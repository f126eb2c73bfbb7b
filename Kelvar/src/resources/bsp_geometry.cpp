// Face polygons and triangle lists of a loaded map. The reader has checked every
// index followed here, so these loops index the arrays directly.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "kel/core/profile.h"
#include "kel/resources/bsp_resource.h"

namespace kel {
namespace {

// Textures without a header (width or height 0) keep texel coordinates instead of
// dividing by zero; the lightmap lookup uses the same substitute, so light stays put.
float usable_size(float size) { return size > 0.0f ? size : 1.0f; }

Vertex make_vertex(const bsp::Vertex& p, const bsp::TexInfo& info, glm::vec2 size) {
    Vertex v;
    v.position = glm::vec3(p.x, p.y, p.z);
    v.uv.x = (info.s[0] * p.x + info.s[1] * p.y + info.s[2] * p.z + info.s_offset) / size.x;
    v.uv.y = (info.t[0] * p.x + info.t[1] * p.y + info.t[2] * p.z + info.t_offset) / size.y;
    v.texture_index = static_cast<std::int32_t>(info.texture);
    return v;
}

// Records are kept in face order.
bool has_lightmap_record(const BspResource& map, std::int32_t face) {
    const auto it = std::lower_bound(
        map.m_lightmaps.begin(), map.m_lightmaps.end(), face,
        [](const LightmapRecord& record, std::int32_t f) { return record.face_index < f; });
    return it != map.m_lightmaps.end() && it->face_index == face;
}

template <class Visit>
void for_each_model_polygon(const BspResource& map, std::uint64_t model_index, Visit visit) {
    const bsp::Model& model = map.m_models[model_index];
    Polygon polygon;
    for (std::int32_t i = 0; i < model.face_count; ++i) {
        const std::int32_t f = model.first_face + i;
        face_polygon(map, f, polygon);
        if (polygon.size() >= 3) visit(f, polygon);
    }
}

}  // namespace

void face_polygon(const BspResource& map, std::int32_t face_index, Polygon& polygon) {
    const bsp::Face& face = map.m_faces[face_index];
    const bsp::TexInfo& info = map.m_texture_info[face.texinfo];
    const glm::vec2 raw = map.texture_size(info.texture);
    const glm::vec2 size(usable_size(raw.x), usable_size(raw.y));
    // Sized once and written by index: this runs for every face of maps of any size.
    polygon.resize(std::size_t(std::max(face.edge_count, 0)) * 2);
    for (std::int32_t j = 0; j < face.edge_count; ++j) {
        const std::int32_t e = map.m_ledges[face.first_edge + std::int64_t(j)];
        const bsp::Edge& edge = map.m_edges[e < 0 ? -std::int64_t(e) : e];
        const Vertex p0 = make_vertex(map.m_vertices[edge.v[0]], info, size);
        const Vertex p1 = make_vertex(map.m_vertices[edge.v[1]], info, size);
        polygon[2 * std::size_t(j)] = e > 0 ? p0 : p1;
        polygon[2 * std::size_t(j) + 1] = e > 0 ? p1 : p0;
    }
}

std::vector<Polygon> model_polygons(const BspResource& map, std::uint64_t model_index) {
    std::vector<Polygon> polygons;
    for_each_model_polygon(map, model_index,
                           [&](std::int32_t, const Polygon& polygon) { polygons.push_back(polygon); });
    return polygons;
}

void triangulate_polygon(const Polygon& polygon, std::vector<Vertex>& triangles) {
    const std::size_t n = polygon.size();
    if (n < 4) return;
    const Vertex& a = polygon[0];
    // At most three vertices per fan triangle, written by index; the unused tail goes at the end.
    std::size_t out = triangles.size();
    triangles.resize(out + (n / 2 - 1) * 3);
    for (std::size_t k = 1; 2 * k + 2 <= n; ++k) {
        const Vertex& b = polygon[2 * k];
        const Vertex& c = polygon[2 * k + 1];
        const glm::vec3 raw = glm::cross(c.position - a.position, b.position - a.position);
        const float length = glm::length(raw);
        if (length > -1.1920929e-7f && length < 1.1920929e-7f) continue;
        const glm::vec3 normal = raw / length;
        for (const Vertex* corner : {&a, &c, &b}) {
            Vertex& v = triangles[out++];
            v = *corner;
            v.normal = normal;
            v.texture_index = a.texture_index;
        }
    }
    triangles.resize(out);
}

std::vector<Vertex> model_triangles(const BspResource& map, std::uint64_t model_index) {
    KEL_PROFILE_FUNCTION();
    std::vector<Vertex> triangles;
    for_each_model_polygon(map, model_index,
                           [&](std::int32_t, const Polygon& polygon) { triangulate_polygon(polygon, triangles); });
    return triangles;
}

std::vector<Vertex> world_triangles(const BspResource& map) {
    KEL_PROFILE_FUNCTION();
    std::vector<Vertex> triangles;
    for_each_model_polygon(map, 0, [&](std::int32_t face, const Polygon& polygon) {
        const std::size_t first = triangles.size();
        triangulate_polygon(polygon, triangles);
        const std::int32_t index = has_lightmap_record(map, face) ? face : 0;
        for (std::size_t i = first; i < triangles.size(); ++i) triangles[i].lightmap_index = index;
    });
    return triangles;
}

}  // namespace kel
