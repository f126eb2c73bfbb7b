// GPU copy of a compiled map: surface textures, lightmaps, one buffer per face
// polygon, and the brush-model meshes drawn by the mesh pass.
#include <algorithm>
#include <set>

#include "graphics/gl_includes.h"
#include "graphics/vertex_buffer.h"
#include "kel/core/log.h"
#include "kel/graphics/renderer.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"

namespace kel {

namespace {

const LightmapRecord* find_lightmap_record(const BspResource& map, std::int32_t face) {
    const auto it = std::lower_bound(map.m_lightmaps.begin(), map.m_lightmaps.end(), face,
                                     [](const LightmapRecord& r, std::int32_t f) { return r.face_index < f; });
    return it != map.m_lightmaps.end() && it->face_index == face ? &*it : nullptr;
}

GpuMesh upload_polygon(const std::vector<Vertex>& vertices) {
    return upload_vertex_buffer(vertices.data(), vertices.size(), true);
}

}  // namespace

void Renderer::load_bsp(ResourceHandle handle) {
    if (m_map.is_valid()) clear_map_data();
    m_map = handle;
    const BspResource& map = *m_resources->get<BspResource>(handle);

    // Every surface texture the archives supplied. A slot whose texture is missing
    // stays empty and its faces get the checkerboard; it does not end the list.
    // A texture shared by two slots is uploaded once so no GL name is deleted
    // twice later.
    std::set<std::uint32_t> uploaded;
    const std::uint64_t slots = std::min<std::uint64_t>(map.m_num_textures, bsp::MAX_MAP_TEXTURES);
    for (std::uint64_t slot = 0; slot < slots; ++slot) {
        const ResourceHandle texture = map.m_texture_handles[slot];
        if (texture.id == 0 || !uploaded.insert(texture.id).second) continue;
        m_map_textures.push_back(upload_texture(texture));
    }
    const GLuint missing = texture_name(m_missing_texture.id);
    for (const auto& [face, lightmap] : map.m_lightmap_textures) {
        if (lightmap.is_valid()) m_map_lightmaps.push_back(upload_texture(lightmap));
    }

    // One group per face of the world model, as the polygon list keeps them
    // (faces of at least two edges).
    if (map.m_num_models > 0) {
        const bsp::Model& world = map.m_models[0];
        const std::vector<Polygon> polygons = model_polygons(map, 0);
        std::size_t next_polygon = 0;
        std::vector<Vertex> triangles;
        for (std::int32_t i = 0; i < world.face_count && next_polygon < polygons.size(); ++i) {
            const std::int32_t face = world.first_face + i;
            if (map.m_faces[face].edge_count < 2) continue;
            const Polygon& polygon = polygons[next_polygon++];
            triangles.clear();
            triangulate_polygon(polygon, triangles);
            if (triangles.empty()) continue;

            const LightmapRecord* record = find_lightmap_record(map, face);
            for (Vertex& v : triangles) v.lightmap_index = record ? face : 0;
            const std::uint32_t slot = std::uint32_t(std::max(triangles.front().texture_index, 0));
            const std::uint32_t texture_id = slot < bsp::MAX_MAP_TEXTURES ? map.m_texture_handles[slot].id : 0;
            const auto lightmap = map.m_lightmap_textures.find(face);
            const std::uint32_t lightmap_id = lightmap != map.m_lightmap_textures.end() ? lightmap->second.id : 0;

            m_map_polygon_buffers.push_back(upload_polygon(triangles));
            m_map_polygon_textures.push_back(texture_id != 0 ? texture_name(texture_id) : missing);
            m_map_polygon_lightmaps.push_back(lightmap_id != 0 ? texture_name(lightmap_id) : 0);
            m_map_polygon_vertex_counts.push_back(triangles.size());
            m_map_polygon_lightmap_transforms.push_back(record && lightmap_id != 0 ? record->uv_to_lightmap
                                                                                  : glm::vec4(0.0f));
        }
    }

    for (std::uint64_t model = 1; model < map.m_num_models; ++model) {
        if (map.m_model_meshes[model].is_valid()) upload_mesh(map.m_model_meshes[model]);
    }
    log_format(LOG_INFO, "Uploaded map: %zu polygons, %zu textures, %zu lightmaps", m_map_polygon_buffers.size(),
               m_map_textures.size(), m_map_lightmaps.size());
}

}  // namespace kel
