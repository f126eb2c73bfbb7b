// Reader of version-29 compiled maps into the fixed-capacity arrays of BspResource.
// Every count is checked against its array's capacity before anything is read, and
// every index that the geometry builders follow is checked once here, so that no
// later step can read past an array whatever the file holds.
#include "kel/resources/bsp_resource.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "kel/core/log.h"
#include "kel/core/profile.h"

namespace kel {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A negative length becomes a count far above every limit.
std::uint64_t record_count(const bsp::LumpEntry& entry, std::uint64_t record_size) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(entry.length)) / record_size;
}

class LumpReader {
public:
    LumpReader(std::FILE* file, const std::string& path, const bsp::Header& header)
        : m_file(file), m_path(path), m_header(header) {}

    bool seek(std::int64_t offset, const char* what) {
        if (offset < 0 || std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0) {
            log_format(LOG_ERROR, "[%s] cannot seek to the %s at offset %" PRId64, m_path.c_str(),
                       what, offset);
            return false;
        }
        return true;
    }

    bool read_exact(void* out, std::uint64_t size, std::uint64_t count, const char* what) {
        if (count == 0) return true;
        const std::size_t got = std::fread(out, size, count, m_file);
        if (got != count) {
            log_format(LOG_ERROR, "[%s] %s: file ends after %zu of %" PRIu64 " records",
                       m_path.c_str(), what, got, count);
            return false;
        }
        return true;
    }

    template <class T>
    bool read_lump(int lump, const char* what, std::uint64_t limit, T* out, std::uint64_t& count) {
        const bsp::LumpEntry& entry = m_header.lumps[lump];
        const std::uint64_t n = record_count(entry, sizeof(T));
        if (n > limit) {
            log_format(LOG_ERROR,
                       "[%s] %s lump: length %" PRId32 " gives %" PRIu64 " records, limit is %" PRIu64,
                       m_path.c_str(), what, entry.length, n, limit);
            return false;
        }
        if (n > 0 && !seek(entry.offset, what)) return false;
        if (!read_exact(out, sizeof(T), n, what)) return false;
        count = n;
        return true;
    }

private:
    std::FILE* m_file;
    const std::string& m_path;
    const bsp::Header& m_header;
};

bool fail_reference(const std::string& path, const char* what, std::uint64_t index) {
    log_format(LOG_ERROR, "[%s] %s %" PRIu64 " refers past the end of its target lump", path.c_str(),
               what, index);
    return false;
}

// Checks every index the geometry builders follow.
bool check_references(const BspResource& map, const std::string& path) {
    for (std::uint64_t i = 0; i < map.m_num_edges; ++i) {
        const bsp::Edge& e = map.m_edges[i];
        if (e.v[0] >= map.m_num_vertices || e.v[1] >= map.m_num_vertices)
            return fail_reference(path, "edge", i);
    }
    for (std::uint64_t i = 0; i < map.m_num_ledges; ++i) {
        const std::int64_t e = map.m_ledges[i];
        const std::uint64_t magnitude = static_cast<std::uint64_t>(e < 0 ? -e : e);
        if (magnitude >= map.m_num_edges) return fail_reference(path, "surface edge", i);
    }
    for (std::uint64_t i = 0; i < map.m_num_texture_info; ++i) {
        if (map.m_texture_info[i].texture >= map.m_num_textures)
            return fail_reference(path, "texture info", i);
    }
    for (std::uint64_t i = 0; i < map.m_num_faces; ++i) {
        const bsp::Face& f = map.m_faces[i];
        const std::int64_t end = std::int64_t(f.first_edge) + f.edge_count;
        if (f.plane >= map.m_num_planes || f.texinfo >= map.m_num_texture_info ||
            f.first_edge < 0 || end > std::int64_t(map.m_num_ledges))
            return fail_reference(path, "face", i);
    }
    if (map.m_num_models == 0) {
        log_format(LOG_ERROR, "[%s] the map has no models (model 0 is the world)", path.c_str());
        return false;
    }
    for (std::uint64_t i = 0; i < map.m_num_models; ++i) {
        const bsp::Model& m = map.m_models[i];
        const std::int64_t end = std::int64_t(m.first_face) + m.face_count;
        if (m.first_face < 0 || m.face_count < 0 || end > std::int64_t(map.m_num_faces))
            return fail_reference(path, "model", i);
    }
    return true;
}

bool read_texture_lump(LumpReader& reader, BspResource& map, const bsp::LumpEntry& entry,
                       const std::string& path) {
    const std::uint64_t length = static_cast<std::uint64_t>(static_cast<std::int64_t>(entry.length));
    if (length == 0) return true;  // no textures at all
    if (length < 4 || length > 0x7fffffff) {
        log_format(LOG_ERROR, "[%s] texture lump length %" PRId32 " cannot hold its count",
                   path.c_str(), entry.length);
        return false;
    }
    std::int32_t count = 0;
    if (!reader.seek(entry.offset, "texture lump") ||
        !reader.read_exact(&count, sizeof(count), 1, "texture count"))
        return false;
    if (count < 0 || std::uint64_t(count) > bsp::MAX_MAP_TEXTURES ||
        4 + 4 * std::uint64_t(count) > length) {
        log_format(LOG_ERROR, "[%s] texture count %" PRId32 " is over the limit %" PRIu64
                   " or does not fit its lump", path.c_str(), count, bsp::MAX_MAP_TEXTURES);
        return false;
    }
    if (!reader.read_exact(map.m_texture_offsets, sizeof(std::int32_t), std::uint64_t(count),
                           "texture offsets"))
        return false;
    map.m_num_textures = std::uint64_t(count);

    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t offset = map.m_texture_offsets[i];
        if (offset == -1) continue;
        if (offset < 0 || std::uint64_t(offset) + sizeof(bsp::MipTexture) > length) {
            log_format(LOG_ERROR, "[%s] texture header %" PRId32 " at %" PRId32
                       " lies outside the texture lump", path.c_str(), i, offset);
            return false;
        }
        if (!reader.seek(std::int64_t(entry.offset) + offset, "texture header") ||
            !reader.read_exact(&map.m_textures[i], sizeof(bsp::MipTexture), 1, "texture header"))
            return false;
    }
    return true;
}

}  // namespace

bool BspResource::read_file(const std::string& path) {
    KEL_PROFILE_FUNCTION();
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        log_format(LOG_ERROR, "File does not exist: %s", path.c_str());
        return false;
    }
    bsp::Header header{};
    if (std::fread(&header, sizeof(header), 1, file.get()) != 1) {
        log_format(LOG_ERROR, "[%s] file is shorter than the %d-byte header", path.c_str(),
                   bsp::kHeaderSize);
        return false;
    }
    LumpReader reader(file.get(), path, header);

    const bsp::LumpEntry& entities = header.lumps[bsp::LUMP_ENTITIES];
    if (entities.length <= 0 || std::uint64_t(entities.length) >= bsp::MAX_MAP_ENTSTRING) {
        log_format(LOG_ERROR, "[%s] entity lump length %" PRId32 " is not between 1 and %" PRIu64,
                   path.c_str(), entities.length, bsp::MAX_MAP_ENTSTRING - 1);
        return false;
    }
    if (!reader.seek(entities.offset, "entity lump") ||
        !reader.read_exact(m_entities, 1, std::uint64_t(entities.length), "entity lump"))
        return false;

    using namespace bsp;
    const bool lumps_read =
        reader.read_lump(LUMP_PLANES, "plane", MAX_MAP_PLANES, m_planes, m_num_planes) &&
        read_texture_lump(reader, *this, header.lumps[LUMP_TEXTURES], path) &&
        reader.read_lump(LUMP_VERTICES, "vertex", MAX_MAP_VERTS, m_vertices, m_num_vertices) &&
        reader.read_lump(LUMP_VISIBILITY, "visibility", MAX_MAP_VISIBILITY, m_visilist,
                         m_num_visilist) &&
        reader.read_lump(LUMP_NODES, "node", MAX_MAP_NODES, m_nodes, m_num_nodes) &&
        reader.read_lump(LUMP_TEXINFO, "texture info", MAX_MAP_TEXINFO, m_texture_info,
                         m_num_texture_info) &&
        reader.read_lump(LUMP_FACES, "face", MAX_MAP_FACES, m_faces, m_num_faces) &&
        reader.read_lump(LUMP_LIGHTING, "lighting", MAX_MAP_LIGHTING, m_light_maps,
                         m_num_light_maps) &&
        reader.read_lump(LUMP_LEAVES, "leaf", MAX_MAP_LEAFS, m_leaves, m_num_leaves) &&
        reader.read_lump(LUMP_MARKSURFACES, "mark surface", MAX_MAP_FACES, m_lfaces, m_num_lfaces) &&
        reader.read_lump(LUMP_EDGES, "edge", MAX_MAP_EDGES, m_edges, m_num_edges) &&
        reader.read_lump(LUMP_SURFEDGES, "surface edge", MAX_MAP_EDGES, m_ledges, m_num_ledges) &&
        reader.read_lump(LUMP_MODELS, "model", MAX_MAP_MODELS, m_models, m_num_models);
    if (!lumps_read) return false;
    file.reset();

    return check_references(*this, path) && build_lightmap_records(*this);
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
