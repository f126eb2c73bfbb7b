// Reader of compiled maps (version 29 and BSP2) into the arrays of BspResource. The
// format library checks that every lump lies inside the file before anything is
// allocated, and every index that the geometry builders follow, so that no later step
// can read past an array whatever the file holds.
#include "kel/resources/bsp_resource.h"

#include <cstring>

#include "kel/core/log.h"
#include "kel/core/profile.h"
#include "kel/formats/bsp_file.h"

namespace kel {

// Reads the file in a fixed order. The header, entities and texture offsets come first, because
// the header sets the layout and the offsets set the texture count. Then come the texture headers,
// the shared lumps and their counts, the reference check and the lightmap records. A failing step
// logs the path with its reason and returns false, and members filled by earlier steps keep their
// contents.
bool BspResource::read_file(const std::string& path) {
    KEL_PROFILE_FUNCTION();
    bsp::FileReader reader;
    if (!reader.open(path)) {
        log_format(LOG_ERROR, "File does not exist: %s", path.c_str());
        return false;
    }
    std::string error;
    // fail reads `error` when it is called, so it logs whatever the failing reader step last wrote
    // there.
    auto fail = [&] {
        log_format(LOG_ERROR, "[%s] %s", path.c_str(), error.c_str());
        return false;
    };
    if (!reader.read_header(error) || !reader.read_entities(m_entities, error) ||
        !reader.read_texture_offsets(m_texture_offsets, error))
        return fail();
    m_layout = reader.layout();
    m_num_textures = m_texture_offsets.size();
    // Sized before reading so that texture i has a slot even when its offset is -1; such slots
    // stay default-constructed.
    m_textures.assign(m_num_textures, bsp::MipTexture{});
    m_texture_handles.assign(m_num_textures, ResourceHandle{});
    for (std::uint64_t i = 0; i < m_num_textures; ++i) {
        const std::int32_t offset = m_texture_offsets[i];
        // An offset of -1 marks a texture with no header in the file; it is skipped rather than
        // treated as an error.
        if (offset != -1 && !reader.read_texture_header(std::int32_t(i), offset, m_textures[i], error))
            return fail();
    }

    // The pointers follow SharedLumps's member order; the eighth slot is nullptr, so that lump is
    // not read into this resource.
    const bsp::SharedLumps lumps{&m_planes,    &m_vertices, &m_visilist, &m_nodes,  &m_texture_info,
                                 &m_faces,     &m_light_maps, nullptr,   &m_leaves, &m_lfaces,
                                 &m_edges,     &m_ledges,   &m_models};
    if (!bsp::read_shared_lumps(reader, lumps, error)) return fail();
    m_num_planes = m_planes.size();
    m_num_vertices = m_vertices.size();
    m_num_visilist = m_visilist.size();
    m_num_nodes = m_nodes.size();
    m_num_texture_info = m_texture_info.size();
    m_num_faces = m_faces.size();
    m_num_light_maps = m_light_maps.size();
    m_num_leaves = m_leaves.size();
    m_num_lfaces = m_lfaces.size();
    m_num_edges = m_edges.size();
    m_num_ledges = m_ledges.size();
    m_num_models = m_models.size();
    // One handle slot per model, all empty here.
    m_model_meshes.assign(m_num_models, ResourceHandle{});

    // Runs after the counts are set, and takes the texture count so texture references can be
    // checked too.
    if (!bsp::check_references(bsp::references_of(lumps, m_num_textures), error)) return fail();
    return build_lightmap_records(*this);
}

glm::vec2 BspResource::texture_size(std::uint32_t texture_index) const {
    // An out-of-range index gives a zero size instead of failing, just as texture_name gives an
    // empty string.
    if (texture_index >= m_num_textures) return glm::vec2(0.0f);
    const bsp::MipTexture& t = m_textures[texture_index];
    return glm::vec2(float(t.width), float(t.height));
}

std::string BspResource::texture_name(std::uint32_t texture_index) const {
    if (texture_index >= m_num_textures) return {};
    const char* name = m_textures[texture_index].name;
    // strnlen stops at the field's size, so a name that fills the whole field without a
    // terminating zero is taken whole and nothing past the field is read.
    return std::string(name, strnlen(name, sizeof(m_textures[texture_index].name)));
}

}  // namespace kel
