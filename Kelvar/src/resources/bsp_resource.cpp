// Reader of version-29 compiled maps into the fixed-capacity arrays of BspResource.
// The format library checks every count against its array's capacity before anything
// is read, and every index that the geometry builders follow, so that no later step
// can read past an array whatever the file holds.
#include "kel/resources/bsp_resource.h"

#include <cstring>

#include "kel/core/log.h"
#include "kel/core/profile.h"
#include "kel/formats/bsp_file.h"

namespace kel {

bool BspResource::read_file(const std::string& path) {
    KEL_PROFILE_FUNCTION();
    bsp::FileReader reader;
    if (!reader.open(path)) {
        log_format(LOG_ERROR, "File does not exist: %s", path.c_str());
        return false;
    }
    std::string error;
    auto fail = [&] {
        log_format(LOG_ERROR, "[%s] %s", path.c_str(), error.c_str());
        return false;
    };
    std::uint64_t entity_length = 0;
    if (!reader.read_header(error) || !reader.read_entities(m_entities, entity_length, error) ||
        !reader.read_texture_offsets(m_texture_offsets, m_num_textures, error))
        return fail();
    for (std::uint64_t i = 0; i < m_num_textures; ++i) {
        const std::int32_t offset = m_texture_offsets[i];
        if (offset != -1 && !reader.read_texture_header(std::int32_t(i), offset, m_textures[i], error))
            return fail();
    }

    using namespace bsp;
    const bool lumps_read =
        reader.read_lump(LUMP_PLANES, "plane", MAX_MAP_PLANES, m_planes, m_num_planes, error) &&
        reader.read_lump(LUMP_VERTICES, "vertex", MAX_MAP_VERTS, m_vertices, m_num_vertices, error) &&
        reader.read_lump(LUMP_VISIBILITY, "visibility", MAX_MAP_VISIBILITY, m_visilist, m_num_visilist, error) &&
        reader.read_lump(LUMP_NODES, "node", MAX_MAP_NODES, m_nodes, m_num_nodes, error) &&
        reader.read_lump(LUMP_TEXINFO, "texture info", MAX_MAP_TEXINFO, m_texture_info, m_num_texture_info,
                         error) &&
        reader.read_lump(LUMP_FACES, "face", MAX_MAP_FACES, m_faces, m_num_faces, error) &&
        reader.read_lump(LUMP_LIGHTING, "lighting", MAX_MAP_LIGHTING, m_light_maps, m_num_light_maps, error) &&
        reader.read_lump(LUMP_LEAVES, "leaf", MAX_MAP_LEAFS, m_leaves, m_num_leaves, error) &&
        reader.read_lump(LUMP_MARKSURFACES, "mark surface", MAX_MAP_FACES, m_lfaces, m_num_lfaces, error) &&
        reader.read_lump(LUMP_EDGES, "edge", MAX_MAP_EDGES, m_edges, m_num_edges, error) &&
        reader.read_lump(LUMP_SURFEDGES, "surface edge", MAX_MAP_EDGES, m_ledges, m_num_ledges, error) &&
        reader.read_lump(LUMP_MODELS, "model", MAX_MAP_MODELS, m_models, m_num_models, error);
    if (!lumps_read) return fail();

    const References references{m_num_vertices,
                                m_num_planes,
                                m_num_textures,
                                {m_edges, m_num_edges},
                                {m_ledges, m_num_ledges},
                                {m_texture_info, m_num_texture_info},
                                {m_faces, m_num_faces},
                                {m_models, m_num_models}};
    if (!check_references(references, error)) return fail();
    return build_lightmap_records(*this);
}

glm::vec2 BspResource::texture_size(std::uint32_t texture_index) const {
    if (texture_index >= m_num_textures) return glm::vec2(0.0f);
    const bsp::MipTexture& t = m_textures[texture_index];
    return glm::vec2(float(t.width), float(t.height));
}

std::string BspResource::texture_name(std::uint32_t texture_index) const {
    if (texture_index >= m_num_textures) return {};
    const char* name = m_textures[texture_index].name;
    return std::string(name, strnlen(name, sizeof(m_textures[texture_index].name)));
}

}  // namespace kel
