#pragma once
// What bspinfo reports about a map the engine has loaded, gathered from the engine's
// own objects: the map resource, the sub-resources it registered and its entities.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "kel/resources/bsp_entity_t.h"
#include "kel/resources/resource.h"

namespace kel {
class ResourceManager;
}

namespace bspinfo {

struct LumpCount {
    std::string name;
    std::optional<std::uint64_t> count;  // empty: the lump could not be measured
    bool in_bytes = false;               // a byte array rather than records
    bool read_by_engine = true;
};

struct ArchiveInfo {
    std::string path;
    bool file_exists = false;
    std::size_t texture_count = 0;
};

enum class TextureStatus { Found, Missing, Absent };

struct TextureInfo {
    std::uint32_t index = 0;
    std::string name;
    TextureStatus status = TextureStatus::Missing;
    int header_width = 0;  // size the map's texture coordinates are divided by
    int header_height = 0;
    int archive_width = 0;  // size of the pixels the archive supplied (found only)
    int archive_height = 0;
    std::string archive;  // found only
};

struct LightmapInfo {
    std::size_t images = 0;
    std::uint64_t texels = 0;
    int largest_width = 0;
    int largest_height = 0;
};

struct BrushModelInfo {
    std::uint64_t index = 0;
    glm::vec3 centre{0.0f};
    glm::vec3 size{0.0f};
    std::uint64_t triangles = 0;
    std::string mesh_name;
    std::vector<std::string> used_by;  // class names of the entities that name the model
};

struct MapSummary {
    std::string path;
    std::string layout;  // "version 29" or "BSP2"
    std::vector<LumpCount> lumps;
    std::vector<ArchiveInfo> archives;
    std::vector<TextureInfo> textures;
    LightmapInfo lightmaps;
    std::vector<BrushModelInfo> brush_models;
    std::size_t entity_count = 0;
    std::map<std::string, std::size_t> entity_classes;
    bool default_palette_found = false;
};

// The map must be loaded in the manager under map_handle; entities are its parsed records.
MapSummary summarise_map(const kel::ResourceManager& manager, kel::ResourceHandle map_handle,
                         const std::vector<kel::bsp_entity_t>& entities);

// Records in the clip-node lump, which the engine does not read: taken from the
// file's lump directory. Empty when the header cannot be read.
std::optional<std::uint64_t> clip_node_count(const std::string& path);

}  // namespace bspinfo
