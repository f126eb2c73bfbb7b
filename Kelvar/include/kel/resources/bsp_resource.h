#pragma once
// In-memory image of a compiled map (version 29 or BSP2, both held in the wide records):
// one array per lump, as long as the file's lump, plus the resources derived from it
// (brush-model meshes, textures) and the lightmap images.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "kel/formats/bsp_layout.h"
#include "kel/resources/resource.h"
#include "kel/resources/vertex.h"

namespace kel {

// Light of one face as an image with one texel per light sample of the face's
// sample grid (see src/resources/LIGHTMAPS.md for the mapping and the shader lookup).
struct LightmapRecord {
    std::int32_t face_index = 0;
    std::int32_t width = 0;   // samples per row of the grid
    std::int32_t height = 0;  // rows of the grid
    std::int32_t channels = 4;
    // width * height * 4: channel k holds the face's block of light style styles[k] (0 where the
    // face stores fewer blocks), so the renderer can scale each style on its own.
    std::vector<std::uint8_t> pixels;
    std::uint8_t styles[4] = {0, 255, 255, 255};  // the face's styles; 255 = unused channel

    // The face's world box measured on its plane's axes, / 16 and truncated:
    // the coarse size the old layout used. Kept for tools and diagnostics only.
    std::int32_t box_width = 0;
    std::int32_t box_height = 0;

    // Texture-space position of sample (0, 0), in texels (multiples of 16).
    glm::vec2 texture_mins{0.0f};
    // Maps a map vertex `uv` to normalised lightmap coordinates:
    // lightmap_uv = uv * uv_to_lightmap.xy + uv_to_lightmap.zw.
    glm::vec4 uv_to_lightmap{0.0f};
};

class BspResource : public Resource {
public:
    static constexpr ResourceType kType = ResourceType::Bsp;

    // The entity lump's bytes and a terminating NUL.
    std::vector<char> m_entities;
    std::vector<bsp::Plane> m_planes;
    std::vector<std::int32_t> m_texture_offsets;
    std::vector<bsp::MipTexture> m_textures;
    std::vector<ResourceHandle> m_texture_handles;
    std::vector<bsp::Vertex> m_vertices;
    std::vector<std::uint8_t> m_visilist;
    std::vector<bsp::Node> m_nodes;
    std::vector<bsp::TexInfo> m_texture_info;
    std::vector<bsp::Face> m_faces;
    // The lighting lump as stored: brightness bytes that faces index by their light offset.
    std::vector<std::uint8_t> m_light_maps;
    std::vector<bsp::Leaf> m_leaves;
    std::vector<bsp::MarkSurface> m_lfaces;
    std::vector<bsp::Edge> m_edges;
    std::vector<std::int32_t> m_ledges;
    std::vector<bsp::Model> m_models;
    std::vector<ResourceHandle> m_model_meshes;

    bsp::Layout m_layout = bsp::Layout::V29;

    // Element counts of the arrays above, kept equal to their sizes by the reader.
    std::uint64_t m_num_planes = 0;
    std::uint64_t m_num_textures = 0;
    std::uint64_t m_num_vertices = 0;
    std::uint64_t m_num_visilist = 0;
    std::uint64_t m_num_nodes = 0;
    std::uint64_t m_num_texture_info = 0;
    std::uint64_t m_num_faces = 0;
    std::uint64_t m_num_light_maps = 0;
    std::uint64_t m_num_leaves = 0;
    std::uint64_t m_num_lfaces = 0;
    std::uint64_t m_num_edges = 0;
    std::uint64_t m_num_ledges = 0;
    std::uint64_t m_num_models = 0;

    // One image per lit face, in face order, cut out of m_light_maps (the lighting lump) at
    // load. The renderer packs them into its atlas; they are not registered as textures.
    std::vector<LightmapRecord> m_lightmaps;

    // Reads the file into the arrays, checks that every lump lies inside the file and
    // every cross-reference against its target's count, and builds the lightmap
    // records. False (with an error logged) when the file is missing or damaged.
    bool read_file(const std::string& path);

    // Header width and height of a texture as floats (0 for an absent texture).
    glm::vec2 texture_size(std::uint32_t texture_index) const;
    // Name of a texture up to its first NUL (at most 16 characters).
    std::string texture_name(std::uint32_t texture_index) const;
};

using Polygon = std::vector<Vertex>;

// Geometry of a loaded map (the model index must be below m_num_models).
// One polygon per face with at least two edges: each edge's start and end point.
std::vector<Polygon> model_polygons(const BspResource& map, std::uint64_t model_index);
// The polygon of one face (any face index below m_num_faces), as model_polygons makes it,
// written over `polygon` so that one buffer serves a whole walk over the faces.
void face_polygon(const BspResource& map, std::int32_t face_index, Polygon& polygon);
// Fan triangulation around the first entry, skipping degenerate triangles.
void triangulate_polygon(const Polygon& polygon, std::vector<Vertex>& triangles);
std::vector<Vertex> model_triangles(const BspResource& map, std::uint64_t model_index);
// Model 0's triangles, each vertex carrying its face index as lightmap index when
// the face has a lightmap record (0 otherwise).
std::vector<Vertex> world_triangles(const BspResource& map);

// Builds m_lightmaps from the faces and the lighting lump. False (error logged)
// when a face's samples lie outside the lighting lump.
bool build_lightmap_records(BspResource& map);

}  // namespace kel
