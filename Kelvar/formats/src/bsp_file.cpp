#include "kel/formats/bsp_file.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <fstream>

namespace kel::bsp {
namespace {

std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof(text), pattern, values...);
    return text;
}

bool fail_reference(const char* what, std::uint64_t index, std::string& error) {
    error = format("%s %" PRIu64 " refers past the end of its target lump", what, index);
    return false;
}

template <typename T>
void append_records(std::vector<std::uint8_t>& out, const std::vector<T>& v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(v.data());
    out.insert(out.end(), p, p + v.size() * sizeof(T));
}

std::vector<std::uint8_t> texture_lump(const std::vector<std::vector<std::uint8_t>>& textures) {
    std::vector<std::uint8_t> t(4 + 4 * textures.size());
    const std::int32_t count = static_cast<std::int32_t>(textures.size());
    std::memcpy(t.data(), &count, 4);
    for (std::size_t i = 0; i < textures.size(); ++i) {
        std::int32_t offset = -1;
        if (!textures[i].empty()) {
            while (t.size() % 4) t.push_back(0);
            offset = static_cast<std::int32_t>(t.size());
            t.insert(t.end(), textures[i].begin(), textures[i].end());
        }
        std::memcpy(t.data() + 4 + 4 * i, &offset, 4);
    }
    return t;
}

}  // namespace

std::uint64_t record_count(const LumpEntry& entry, std::uint64_t record_size) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(entry.length)) / record_size;
}

bool FileReader::open(const std::string& path) {
    m_file.reset(std::fopen(path.c_str(), "rb"));
    return m_file != nullptr;
}

bool FileReader::read_header(std::string& error) {
    if (std::fread(&m_header, sizeof(m_header), 1, m_file.get()) != 1) {
        error = format("file is shorter than the %d-byte header", HEADER_SIZE);
        return false;
    }
    return true;
}

bool FileReader::seek(std::int64_t offset, const char* what, std::string& error) {
    if (offset < 0 || std::fseek(m_file.get(), static_cast<long>(offset), SEEK_SET) != 0) {
        error = format("cannot seek to the %s at offset %" PRId64, what, offset);
        return false;
    }
    return true;
}

bool FileReader::read_exact(void* out, std::uint64_t size, std::uint64_t count, const char* what,
                            std::string& error) {
    if (count == 0) return true;
    const std::size_t got = std::fread(out, size, count, m_file.get());
    if (got != count) {
        error = format("%s: file ends after %zu of %" PRIu64 " records", what, got, count);
        return false;
    }
    return true;
}

bool FileReader::count_lump(int lump, const char* what, std::uint64_t record_size, std::uint64_t limit,
                            std::uint64_t& count, std::string& error) {
    const LumpEntry& entry = m_header.lumps[lump];
    count = record_count(entry, record_size);
    if (count > limit) {
        error = format("%s lump: length %" PRId32 " gives %" PRIu64 " records, limit is %" PRIu64, what,
                       entry.length, count, limit);
        return false;
    }
    return count == 0 || seek(entry.offset, what, error);
}

bool FileReader::read_entities(char* out, std::uint64_t& length, std::string& error) {
    const LumpEntry& entry = m_header.lumps[LUMP_ENTITIES];
    if (entry.length <= 0 || std::uint64_t(entry.length) >= MAX_MAP_ENTSTRING) {
        error = format("entity lump length %" PRId32 " is not between 1 and %" PRIu64, entry.length,
                       MAX_MAP_ENTSTRING - 1);
        return false;
    }
    length = std::uint64_t(entry.length);
    return seek(entry.offset, "entity lump", error) && read_exact(out, 1, length, "entity lump", error);
}

bool FileReader::read_texture_offsets(std::int32_t* out, std::uint64_t& count, std::string& error) {
    const LumpEntry& entry = m_header.lumps[LUMP_TEXTURES];
    const std::uint64_t length = static_cast<std::uint64_t>(static_cast<std::int64_t>(entry.length));
    count = 0;
    if (length == 0) return true;  // no textures at all
    if (length < 4 || length > 0x7fffffff) {
        error = format("texture lump length %" PRId32 " cannot hold its count", entry.length);
        return false;
    }
    std::int32_t n = 0;
    if (!seek(entry.offset, "texture lump", error) || !read_exact(&n, sizeof(n), 1, "texture count", error))
        return false;
    if (n < 0 || std::uint64_t(n) > MAX_MAP_TEXTURES || 4 + 4 * std::uint64_t(n) > length) {
        error = format("texture count %" PRId32 " is over the limit %" PRIu64 " or does not fit its lump", n,
                       MAX_MAP_TEXTURES);
        return false;
    }
    if (!read_exact(out, sizeof(std::int32_t), std::uint64_t(n), "texture offsets", error)) return false;
    count = std::uint64_t(n);
    return true;
}

bool FileReader::read_texture_header(std::int32_t i, std::int32_t offset, MipTexture& out, std::string& error) {
    const LumpEntry& entry = m_header.lumps[LUMP_TEXTURES];
    if (offset < 0 || std::uint64_t(offset) + sizeof(MipTexture) > std::uint64_t(entry.length)) {
        error = format("texture header %" PRId32 " at %" PRId32 " lies outside the texture lump", i, offset);
        return false;
    }
    return seek(std::int64_t(entry.offset) + offset, "texture header", error) &&
           read_exact(&out, sizeof(MipTexture), 1, "texture header", error);
}

bool FileReader::read_texture_record(std::int32_t i, std::int32_t offset, std::uint64_t& byte_budget,
                                     std::vector<std::uint8_t>& out, std::string& error) {
    MipTexture header;
    if (!read_texture_header(i, offset, header, error)) return false;
    const std::uint64_t room = std::uint64_t(m_header.lumps[LUMP_TEXTURES].length) - std::uint64_t(offset);
    std::uint64_t size = sizeof(MipTexture);
    // A record without pixels (level offsets 0: a texture the compiler found in no archive) is its
    // header alone; otherwise four levels follow, each a quarter of the one before.
    if (header.offsets[0] != 0 && header.width <= 4096 && header.height <= 4096)
        size += std::uint64_t(header.width) * header.height * 85 / 64;
    size = std::min(size, room);
    // Records of a well-formed lump do not overlap; together they fit in it.
    if (size > byte_budget) {
        error = format("texture %" PRId32 ": the textures claim more bytes than their lump holds", i);
        return false;
    }
    byte_budget -= size;
    out.resize(size);
    std::memcpy(out.data(), &header, sizeof(header));
    return read_exact(out.data() + sizeof(header), 1, size - sizeof(header), "texture pixels", error);
}

bool check_references(const References& map, std::string& error) {
    for (std::uint64_t i = 0; i < map.edges.size(); ++i) {
        const Edge& e = map.edges[i];
        if (e.v[0] >= map.vertex_count || e.v[1] >= map.vertex_count) return fail_reference("edge", i, error);
    }
    for (std::uint64_t i = 0; i < map.surface_edges.size(); ++i) {
        const std::int64_t e = map.surface_edges[i];
        const std::uint64_t magnitude = static_cast<std::uint64_t>(e < 0 ? -e : e);
        if (magnitude >= map.edges.size()) return fail_reference("surface edge", i, error);
    }
    for (std::uint64_t i = 0; i < map.texture_info.size(); ++i) {
        if (map.texture_info[i].texture >= map.texture_count) return fail_reference("texture info", i, error);
    }
    for (std::uint64_t i = 0; i < map.faces.size(); ++i) {
        const Face& f = map.faces[i];
        const std::int64_t end = std::int64_t(f.first_edge) + f.edge_count;
        if (f.plane >= map.plane_count || f.texinfo >= map.texture_info.size() || f.first_edge < 0 ||
            end > std::int64_t(map.surface_edges.size()))
            return fail_reference("face", i, error);
    }
    if (map.models.empty()) {
        error = "the map has no models (model 0 is the world)";
        return false;
    }
    for (std::uint64_t i = 0; i < map.models.size(); ++i) {
        const Model& m = map.models[i];
        const std::int64_t end = std::int64_t(m.first_face) + m.face_count;
        if (m.first_face < 0 || m.face_count < 0 || end > std::int64_t(map.faces.size()))
            return fail_reference("model", i, error);
    }
    return true;
}

std::string texture_name(const std::vector<std::uint8_t>& record) {
    if (record.size() < 16) return {};
    std::size_t n = 0;
    while (n < 16 && record[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(record.data()), n);
}

bool check_limits(const BspData& b, std::string& error) {
    struct Check { const char* what; std::uint64_t count, limit; };
    const Check checks[] = {
        {"entity text bytes", b.entities.size() + 1, MAX_MAP_ENTSTRING - 1},
        {"planes", b.planes.size(), MAX_MAP_PLANES},
        {"textures", b.textures.size(), MAX_MAP_TEXTURES},
        {"vertices", b.vertices.size(), MAX_MAP_VERTS},
        {"visibility bytes", b.visibility.size(), MAX_MAP_VISIBILITY},
        {"nodes", b.nodes.size(), MAX_MAP_NODES},
        {"texture infos", b.texinfo.size(), MAX_MAP_TEXINFO},
        {"faces", b.faces.size(), MAX_MAP_FACES},
        {"lighting bytes", b.lighting.size(), MAX_MAP_LIGHTING},
        {"clip nodes", b.clipnodes.size(), MAX_MAP_CLIPNODES},
        {"leaves", b.leaves.size(), MAX_MAP_LEAFS},
        {"mark surfaces", b.marksurfaces.size(), MAX_MAP_FACES},
        {"edges", b.edges.size(), MAX_MAP_EDGES},
        {"surface edges", b.surfedges.size(), MAX_MAP_EDGES},
        {"models", b.models.size(), MAX_MAP_MODELS},
    };
    for (const Check& c : checks) {
        if (c.count > c.limit) {
            error = std::string("too many ") + c.what + ": " + std::to_string(c.count) + " (limit " +
                    std::to_string(c.limit) + ")";
            return false;
        }
    }
    return true;
}

bool write_bsp(const std::string& path, const BspData& b, std::string& error) {
    std::vector<std::uint8_t> lumps[LUMP_COUNT];
    lumps[LUMP_ENTITIES].assign(b.entities.begin(), b.entities.end());
    lumps[LUMP_ENTITIES].push_back(0);
    append_records(lumps[LUMP_PLANES], b.planes);
    lumps[LUMP_TEXTURES] = texture_lump(b.textures);
    append_records(lumps[LUMP_VERTICES], b.vertices);
    lumps[LUMP_VISIBILITY] = b.visibility;
    append_records(lumps[LUMP_NODES], b.nodes);
    append_records(lumps[LUMP_TEXINFO], b.texinfo);
    append_records(lumps[LUMP_FACES], b.faces);
    lumps[LUMP_LIGHTING] = b.lighting;
    append_records(lumps[LUMP_CLIPNODES], b.clipnodes);
    append_records(lumps[LUMP_LEAVES], b.leaves);
    append_records(lumps[LUMP_MARKSURFACES], b.marksurfaces);
    append_records(lumps[LUMP_EDGES], b.edges);
    append_records(lumps[LUMP_SURFEDGES], b.surfedges);
    append_records(lumps[LUMP_MODELS], b.models);

    Header header{};
    header.version = BSP_VERSION;
    std::vector<std::uint8_t> file(sizeof(header), 0);
    for (int k = 0; k < LUMP_COUNT; ++k) {
        while (file.size() % 4) file.push_back(0);
        header.lumps[k].offset = static_cast<std::int32_t>(file.size());
        header.lumps[k].length = static_cast<std::int32_t>(lumps[k].size());
        file.insert(file.end(), lumps[k].begin(), lumps[k].end());
    }
    std::memcpy(file.data(), &header, sizeof(header));

    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()))) {
            error = path + ": cannot be written";
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": cannot be replaced";
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool read_bsp(const std::string& path, BspData& b, std::string& error) {
    FileReader reader;
    if (!reader.open(path)) {
        error = path + ": cannot be opened";
        return false;
    }
    auto fail = [&] {
        error = path + ": " + error;
        return false;
    };
    if (!reader.read_header(error)) return fail();
    if (reader.header().version != BSP_VERSION) {
        error = "not a version 29 map";
        return fail();
    }
    std::vector<char> text(MAX_MAP_ENTSTRING, 0);
    std::uint64_t text_length = 0;
    if (!reader.read_entities(text.data(), text_length, error)) return fail();
    b.entities.assign(text.data(), strnlen(text.data(), text_length));

    std::vector<std::int32_t> offsets(MAX_MAP_TEXTURES);
    std::uint64_t texture_count = 0;
    if (!reader.read_texture_offsets(offsets.data(), texture_count, error)) return fail();
    b.textures.assign(texture_count, {});
    std::uint64_t byte_budget = std::uint64_t(std::max(0, reader.header().lumps[LUMP_TEXTURES].length));
    for (std::uint64_t i = 0; i < texture_count; ++i) {
        if (offsets[i] == -1) continue;
        if (!reader.read_texture_record(std::int32_t(i), offsets[i], byte_budget, b.textures[i], error))
            return fail();
    }

    const bool lumps_read =
        reader.read_lump(LUMP_PLANES, "plane", MAX_MAP_PLANES, b.planes, error) &&
        reader.read_lump(LUMP_VERTICES, "vertex", MAX_MAP_VERTS, b.vertices, error) &&
        reader.read_lump(LUMP_VISIBILITY, "visibility", MAX_MAP_VISIBILITY, b.visibility, error) &&
        reader.read_lump(LUMP_NODES, "node", MAX_MAP_NODES, b.nodes, error) &&
        reader.read_lump(LUMP_TEXINFO, "texture info", MAX_MAP_TEXINFO, b.texinfo, error) &&
        reader.read_lump(LUMP_FACES, "face", MAX_MAP_FACES, b.faces, error) &&
        reader.read_lump(LUMP_LIGHTING, "lighting", MAX_MAP_LIGHTING, b.lighting, error) &&
        reader.read_lump(LUMP_CLIPNODES, "clip node", MAX_MAP_CLIPNODES, b.clipnodes, error) &&
        reader.read_lump(LUMP_LEAVES, "leaf", MAX_MAP_LEAFS, b.leaves, error) &&
        reader.read_lump(LUMP_MARKSURFACES, "mark surface", MAX_MAP_FACES, b.marksurfaces, error) &&
        reader.read_lump(LUMP_EDGES, "edge", MAX_MAP_EDGES, b.edges, error) &&
        reader.read_lump(LUMP_SURFEDGES, "surface edge", MAX_MAP_EDGES, b.surfedges, error) &&
        reader.read_lump(LUMP_MODELS, "model", MAX_MAP_MODELS, b.models, error);
    if (!lumps_read) return fail();

    const References references{b.vertices.size(), b.planes.size(), b.textures.size(), b.edges,
                                b.surfedges,       b.texinfo,       b.faces,           b.models};
    return check_references(references, error) || fail();
}

}  // namespace kel::bsp
