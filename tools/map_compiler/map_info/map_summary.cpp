/*
 * Collects what bspinfo reports about a map that is already loaded in a resource manager into one
 * MapSummary, using only const lookups on the manager. summarise_map fetches the map resource and
 * hands each part to one helper. Lump counts come from the resource's counters, except the
 * clip-node count, which is read from the file's header. Archives are the map handle's Wad
 * children, and textures follow each header's handle to its resource and that resource's parent
 * archive. Brush models are matched to entities through their "model" property.
 */
#include "map_summary.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "kel/formats/bsp_layout.h"
#include "kel/formats/bsp_records.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/mesh_resource.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"
#include "kel/resources/wad_resource.h"

namespace bspinfo {
namespace {

// The error_code overload returns false for a missing or unreadable path instead of throwing.
bool is_file(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// One entry per lump, in the order they are printed. The entity lump is measured as its text up to
// the first NUL, and visibility and lighting are counted in bytes. The clip-node count comes from
// the file rather than the resource, may be empty, and is flagged as not read by the engine.
std::vector<LumpCount> lump_counts(const kel::BspResource& map, std::optional<std::uint64_t> clip_nodes) {
    return {
        {"entities", std::strlen(map.m_entities.data()), true},  // the buffer is always NUL-terminated
        {"planes", map.m_num_planes},
        {"textures", map.m_num_textures},
        {"vertices", map.m_num_vertices},
        {"visibility", map.m_num_visilist, true},
        {"nodes", map.m_num_nodes},
        {"texture info", map.m_num_texture_info},
        {"faces", map.m_num_faces},
        {"lighting", map.m_num_light_maps, true},
        {"clip nodes", clip_nodes, false, false},
        {"leaves", map.m_num_leaves},
        {"mark surfaces", map.m_num_lfaces},
        {"edges", map.m_num_edges},
        {"surface edges", map.m_num_ledges},
        {"models", map.m_num_models},
    };
}

// The archives the load registered under the map, in registration order.
std::vector<ArchiveInfo> archives_of(const kel::ResourceManager& manager, kel::ResourceHandle map_handle) {
    std::vector<ArchiveInfo> archives;
    const std::vector<kel::ResourceHandle>* children = manager.children_of(map_handle);
    if (!children) return archives;
    for (const kel::ResourceHandle child : *children) {
        // Only loaded Wad children count: other sub-resources under the map, and archives that did
        // not load, are skipped. A null children list yields an empty result.
        if (child.resource_type() != kel::ResourceType::Wad || !manager.is_loaded(child)) continue;
        const std::string path = *manager.path_of(child);
        // Existence on disk is checked separately from the load; the printer shows the texture
        // count only when the file exists.
        archives.push_back({path, is_file(path), manager.get<kel::WadResource>(child)->m_wad_textures.size()});
    }
    return archives;
}

// One entry per texture header, in header order. An offset of -1 marks a slot with no header
// (Absent). A valid, loaded handle makes it Found and fills in the archive's size and path.
// Anything else keeps the default Missing.
std::vector<TextureInfo> textures_of(const kel::ResourceManager& manager, const kel::BspResource& map) {
    std::vector<TextureInfo> textures;
    for (std::uint32_t i = 0; i < map.m_num_textures; ++i) {
        TextureInfo info;
        info.index = i;
        info.name = map.texture_name(i);
        info.header_width = static_cast<int>(map.m_textures[i].width);
        info.header_height = static_cast<int>(map.m_textures[i].height);
        const kel::ResourceHandle handle = map.m_texture_handles[i];
        if (map.m_texture_offsets[i] == -1) {
            info.status = TextureStatus::Absent;
        } else if (handle.is_valid() && manager.is_loaded(handle)) {
            info.status = TextureStatus::Found;
            const kel::TextureResource* texture = manager.get<kel::TextureResource>(handle);
            info.archive_width = texture->width;
            info.archive_height = texture->height;
            const kel::ResourceHandle archive = manager.parent_of(handle);
            if (const std::string* archive_path = manager.path_of(archive)) info.archive = *archive_path;
        }
        textures.push_back(std::move(info));
    }
    return textures;
}

LightmapInfo lightmaps_of(const kel::BspResource& map) {
    LightmapInfo info;
    info.images = map.m_lightmaps.size();
    for (const kel::LightmapRecord& record : map.m_lightmaps) {
        info.texels += std::uint64_t(record.width) * std::uint64_t(record.height);
        // Areas are compared in 64 bits, so large images cannot overflow. The first image with the
        // greatest area wins: with 16 x 8 then 8 x 16 (both 128 texels), 16 x 8 is kept. With no
        // images the size stays 0 x 0.
        if (std::int64_t(record.width) * record.height > std::int64_t(info.largest_width) * info.largest_height) {
            info.largest_width = record.width;
            info.largest_height = record.height;
        }
    }
    return info;
}

std::vector<BrushModelInfo> brush_models_of(const kel::ResourceManager& manager, const kel::BspResource& map,
                                            const std::vector<kel::bsp_entity_t>& entities) {
    std::vector<BrushModelInfo> models;
    // Starts at index 1, so model 0 is never listed. size is maxs minus mins on each axis.
    for (std::uint64_t i = 1; i < map.m_num_models; ++i) {
        const kel::bsp::Model& model = map.m_models[i];
        BrushModelInfo info;
        info.index = i;
        info.centre = glm::vec3(model.origin[0], model.origin[1], model.origin[2]);
        info.size = glm::vec3(model.maxs[0] - model.mins[0], model.maxs[1] - model.mins[1],
                              model.maxs[2] - model.mins[2]);
        const kel::ResourceHandle mesh = map.m_model_meshes[i];
        if (mesh.is_valid() && manager.is_loaded(mesh)) {
            // The vertex count is divided by 3 with truncation.
            info.triangles = manager.get<kel::MeshResource>(mesh)->vertex_count / 3;
            info.mesh_name = *manager.path_of(mesh);
        }
        // Every entity is scanned for each model. A model with no loaded mesh has an empty name
        // and so is matched by no entity.
        for (const kel::bsp_entity_t& entity : entities) {
            const auto it = entity.properties.find("model");
            if (it != entity.properties.end() && !info.mesh_name.empty() && it->second == info.mesh_name)
                info.used_by.push_back(entity.classname);
        }
        models.push_back(std::move(info));
    }
    return models;
}

}  // namespace

MapSummary summarise_map(const kel::ResourceManager& manager, kel::ResourceHandle map_handle,
                         const std::vector<kel::bsp_entity_t>& entities) {
    // map_handle must refer to a loaded map: the resource and its path are dereferenced without
    // checks.
    const kel::BspResource& map = *manager.get<kel::BspResource>(map_handle);
    MapSummary summary;
    summary.path = *manager.path_of(map_handle);
    summary.layout = kel::bsp::layout_name(map.m_layout);
    summary.lumps = lump_counts(map, clip_node_count(summary.path));
    summary.archives = archives_of(manager, map_handle);
    summary.textures = textures_of(manager, map);
    summary.lightmaps = lightmaps_of(map);
    summary.brush_models = brush_models_of(manager, map, entities);
    summary.entity_count = entities.size();
    for (const kel::bsp_entity_t& entity : entities) ++summary.entity_classes[entity.classname];
    summary.default_palette_found = is_file(kel::WadResource::kDefaultPalettePath);
    return summary;
}

// Opens the file again and reads only its header. A file shorter than the header, or a negative
// lump length, gives an empty result. The record size depends on the layout, chosen from the
// header's version: the BSP2 ident, otherwise version 29. The division truncates, so a trailing
// partial record is not counted.
std::optional<std::uint64_t> clip_node_count(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    kel::bsp::Header header{};
    if (!file.read(reinterpret_cast<char*>(&header), sizeof(header))) return std::nullopt;
    const std::int32_t length = header.lumps[kel::bsp::LUMP_CLIPNODES].length;
    if (length < 0) return std::nullopt;
    const kel::bsp::Layout layout =
        header.version == kel::bsp::BSP2_IDENT ? kel::bsp::Layout::Bsp2 : kel::bsp::Layout::V29;
    return std::uint64_t(length) / kel::bsp::record_size<kel::bsp::ClipNode>(layout);
}

}  // namespace bspinfo
