// What the map pass draws: the faces the camera may see, as one index list per
// surface texture over the map buffer, and the tests that skip meshes, sprites
// and shadow maps nothing visible can show.
#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/matrix.hpp>

#include "graphics/gl_includes.h"
#include "kel/core/profile.h"
#include "kel/graphics/renderer.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/mesh_resource.h"
#include "kel/resources/resource_manager.h"

namespace kel {
namespace {

// How far the camera sees through fog of this distance: the shaders make a
// pixel wholly fog colour from the distance on. The slack covers the rounding of
// the pixel's distance; without a usable distance the view has no limit.
float fog_reach(float fog_distance) {
    if (!(fog_distance > 0.0f) || !std::isfinite(fog_distance)) return std::numeric_limits<float>::infinity();
    return fog_distance * 1.001f + 1.0f;
}

}  // namespace

void Renderer::prepare_map_culling(const BspResource& map) {
    const std::string* path = m_resources->path_of(m_map);
    build_map_cull_tree(map, path ? *path : std::string("map"), m_map_cull_tree);
    glCreateBuffers(1, &m_map_index_buffer);
    glVertexArrayElementBuffer(m_map_geometry.vertex_array, m_map_index_buffer);
    m_map_draw_index_ends.assign(m_map_draws.size(), 0);
    m_map_view_key = {};
}

void Renderer::clear_map_culling() {
    if (m_map_index_buffer != 0) glDeleteBuffers(1, &m_map_index_buffer);
    m_map_index_buffer = 0;
    m_map_cull_tree = MapCullTree{};
    m_map_visible = VisibleSet{};
    m_map_face_ranges.clear();
    m_map_visible_draws.clear();
    m_map_draw_index_ends.clear();
    m_map_indices.clear();
    m_map_visible_face_count = 0;
    m_map_view_key = {};
}

void Renderer::update_map_visibility() {
    KEL_PROFILE_SCOPE("CullBSP");
    if (m_map_index_buffer == 0) return;
    const glm::mat4 view_projection = m_projection * m_view;
    const glm::vec3 camera = glm::vec3(glm::inverse(m_view)[3]);
    const std::int32_t leaf = find_leaf(m_map_cull_tree, camera);
    const float reach = m_cull_beyond_fog ? fog_reach(m_fog_distance) : std::numeric_limits<float>::infinity();
    // The lists hold while the camera stays in its leaf with the same frustum and fog.
    if (m_map_view_key.valid && m_map_view_key.leaf == leaf && m_map_view_key.cull == m_cull_map &&
        m_map_view_key.reach == reach && m_map_view_key.view_projection == view_projection)
        return;
    m_map_view_key = {view_projection, leaf, m_cull_map, reach, true};
    m_map_frustum = ViewFrustum::from_view_projection(view_projection);
    m_map_frustum.eye = camera;
    m_map_frustum.reach = reach;
    collect_visible_faces(m_map_cull_tree, camera, m_cull_map ? &m_map_frustum : nullptr, m_map_visible);

    // Draws may have been dropped since the upload (a benchmark that skips the map).
    const std::size_t draws = std::min(m_map_draw_index_ends.size(), m_map_draws.size());
    const auto drawn_range = [&](std::uint32_t face) -> const MapFaceRange* {
        if (face >= m_map_face_ranges.size()) return nullptr;
        const MapFaceRange& range = m_map_face_ranges[face];
        return range.draw >= 0 && std::size_t(range.draw) < draws ? &range : nullptr;
    };
    // One index list per draw, the lists one after another in draw order, each face's
    // vertices in the walk's order: sized by a first pass, then written in place.
    std::vector<std::uint32_t>& ends = m_map_draw_index_ends;
    std::fill(ends.begin(), ends.end(), 0u);
    m_map_visible_face_count = 0;
    // Where each draw's nearest face comes in the walk.
    std::vector<std::uint32_t> nearest(draws, 0);
    for (const std::uint32_t face : m_map_visible.faces) {
        if (const MapFaceRange* range = drawn_range(face)) {
            if (ends[std::size_t(range->draw)] == 0) nearest[std::size_t(range->draw)] = m_map_visible_face_count;
            ends[std::size_t(range->draw)] += std::uint32_t(range->vertex_count);
            ++m_map_visible_face_count;
        }
    }
    std::uint32_t total = 0;
    for (std::size_t d = 0; d < draws; ++d) total = (ends[d] += total);  // where each list ends
    m_map_indices.resize(total);
    m_map_visible_draws.clear();
    std::vector<std::uint32_t> visible_draw_rank;
    for (std::size_t d = 0; d < draws; ++d) {
        const std::uint32_t start = d == 0 ? 0u : ends[d - 1];
        if (ends[d] == start) continue;
        MapDraw draw = m_map_draws[d];
        draw.first_vertex = std::int32_t(start);
        draw.vertex_count = std::int32_t(ends[d] - start);
        m_map_visible_draws.push_back(draw);
        visible_draw_rank.push_back(nearest[d]);
    }
    // The draws whose nearest face comes first in the walk go first (lit, liquid and sky kept
    // in that order), so that depth hides more of the later ones before they are shaded.
    std::vector<std::size_t> order(m_map_visible_draws.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const MapDraw& da = m_map_visible_draws[a];
        const MapDraw& db = m_map_visible_draws[b];
        if (da.surface != db.surface) return da.surface < db.surface;
        return visible_draw_rank[a] < visible_draw_rank[b];
    });
    std::vector<MapDraw> nearest_first;
    nearest_first.reserve(order.size());
    for (const std::size_t i : order) nearest_first.push_back(m_map_visible_draws[i]);
    m_map_visible_draws.swap(nearest_first);
    // Each list's start, moved on as its faces are written.
    for (std::size_t d = draws; d-- > 0;) ends[d] = d == 0 ? 0u : ends[d - 1];
    for (const std::uint32_t face : m_map_visible.faces) {
        if (const MapFaceRange* range = drawn_range(face)) {
            std::uint32_t& next = ends[std::size_t(range->draw)];
            for (std::int32_t v = 0; v < range->vertex_count; ++v) m_map_indices[next++] = std::uint32_t(range->first_vertex + v);
        }
    }
    glNamedBufferData(m_map_index_buffer, GLsizeiptr(m_map_indices.size() * sizeof(std::uint32_t)),
                      m_map_indices.data(), GL_DYNAMIC_DRAW);
}

bool Renderer::box_may_be_seen(const glm::vec3& mins, const glm::vec3& maxs) const {
    if (!m_cull_map || !m_map_cull_tree.usable() || !m_map_view_key.valid || m_map_visible.everything) return true;
    if (m_map_frustum.box_outside(mins, maxs, 1.0f)) return false;
    return box_touches_visible_leaf(m_map_cull_tree, m_map_visible, mins, maxs);
}

bool Renderer::mesh_may_be_seen(ResourceHandle mesh, const glm::mat4& model) const {
    const auto it = m_mesh_bounds.find(mesh.id);
    if (it == m_mesh_bounds.end()) return true;
    glm::vec3 mins, maxs;
    transform_box(model, it->second.mins, it->second.maxs, mins, maxs);
    return box_may_be_seen(mins, maxs);
}

bool Renderer::light_may_be_seen(const GpuPointLight& light) const {
    const glm::vec3 reach(std::max(light.colour_range.w, 0.0f));
    return box_may_be_seen(light.position - reach, light.position + reach);
}

void Renderer::drop_unseen_lights() {
    KEL_PROFILE_SCOPE("CullLights");
    const auto unseen = std::remove_if(m_point_lights.begin(), m_point_lights.end(), [this](const GpuPointLight& light) {
        if (light_may_be_seen(light)) return false;
        if (light.shadow_index >= 0.0f) ++m_skipped_shadow_maps;  // its shadow map is not drawn either
        return true;
    });
    m_point_lights.erase(unseen, m_point_lights.end());
}

}  // namespace kel
