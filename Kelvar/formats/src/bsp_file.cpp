/*
 * Reads and writes compiled map files in either layout. A FileReader is opened, then read_header
 * must run first: it fixes the layout that every later lump read decodes with, while count_lump
 * checks a lump's bounds against the file size and seeks to it before read_exact fills the
 * records. read_bsp calls these in a fixed order: header, entity text, texture lump, the shared
 * lumps, then check_references over everything read. write_bsp encodes each lump in the layout
 * already stored in the data, places the lumps 4-byte aligned after the header, and writes the
 * result through a temporary file.
 */
#include "kel/formats/bsp_file.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <fstream>

namespace kel::bsp {
namespace {

// Formats into a 256-byte buffer; snprintf cuts longer messages short rather than overrunning it.
std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof(text), pattern, values...);
    return text;
}

// Always returns false, so callers can return its result directly.
bool fail_reference(const char* what, std::uint64_t index, std::string& error) {
    error = format("%s %" PRIu64 " refers past the end of its target lump", what, index);
    return false;
}

// Lays out the lump as an int32 count, then one int32 offset per texture, then the records. An
// empty record gets offset -1. Two textures of 100 bytes each: the table takes 4 + 8 = 12 bytes,
// so the first record goes at 12 and the second at 112.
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
        // Written through data() at a fixed index, so the table entry stays correct however far t
        // has grown by then.
        std::memcpy(t.data() + 4 + 4 * i, &offset, 4);
    }
    return t;
}

}  // namespace

// The length is sign-extended before the division; count_lump rejects negative lengths before it
// calls this. A trailing partial record is dropped: length 50 with 12-byte records gives 4.
std::uint64_t record_count(const LumpEntry& entry, std::uint64_t record_size) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(entry.length)) / record_size;
}

// The size comes from seeking to the end. A failed or non-positive ftell leaves it 0, so every
// non-empty lump is later refused.
bool FileReader::open(const std::string& path) {
    m_file.reset(std::fopen(path.c_str(), "rb"));
    if (!m_file) return false;
    if (std::fseek(m_file.get(), 0, SEEK_END) == 0) {
        const long end = std::ftell(m_file.get());
        m_file_size = end > 0 ? std::uint64_t(end) : 0;
    }
    // Back to byte 0, so read_header reads the header from the start of the file.
    std::rewind(m_file.get());
    return true;
}

bool FileReader::read_header(std::string& error) {
    if (std::fread(&m_header, sizeof(m_header), 1, m_file.get()) != 1) {
        error = format("file is shorter than the %d-byte header", HEADER_SIZE);
        return false;
    }
    constexpr std::int32_t old_wide_ident = 0x42535032;  // "2PSB"
    if (m_header.version == old_wide_ident) {
        error = "the file uses the older 2PSB layout, which is not supported (recompile it as BSP2)";
        return false;
    }
    // Any word other than the BSP2 ident is taken as version 29 here; read_bsp then refuses
    // versions other than 29.
    m_layout = m_header.version == BSP2_IDENT ? Layout::Bsp2 : Layout::V29;
    return true;
}

bool FileReader::seek(std::int64_t offset, const char* what, std::string& error) {
    // A negative offset is refused before the cast to long.
    if (offset < 0 || std::fseek(m_file.get(), static_cast<long>(offset), SEEK_SET) != 0) {
        error = format("cannot seek to the %s at offset %" PRId64, what, offset);
        return false;
    }
    return true;
}

bool FileReader::read_exact(void* out, std::uint64_t size, std::uint64_t count, const char* what,
                            std::string& error) {
    // Empty lumps read nothing, so an empty vector's data pointer is never handed to fread.
    if (count == 0) return true;
    const std::size_t got = std::fread(out, size, count, m_file.get());
    if (got != count) {
        error = format("%s: file ends after %zu of %" PRIu64 " records", what, got, count);
        return false;
    }
    return true;
}

// On success with a non-zero count, the file is left positioned at the lump's first byte, so the
// next read_exact reads its records. File of 1000 bytes, offset 900, length 200, 20-byte records:
// 200 bytes used exceeds the 100 left, so the lump is refused.
bool FileReader::count_lump(int lump, const char* what, std::uint64_t record_size, std::uint64_t& count,
                            std::string& error) {
    const LumpEntry& entry = m_header.lumps[lump];
    if (entry.length < 0) {
        error = format("%s lump: length %" PRId32 " is negative", what, entry.length);
        return false;
    }
    count = record_count(entry, record_size);
    if (count == 0) return true;
    // Checked before anything is allocated: a lump cannot hold more than the file does.
    const std::uint64_t used = count * record_size;
    // The offset is compared with the file size first, so the subtraction after it cannot wrap.
    if (entry.offset < 0 || std::uint64_t(entry.offset) > m_file_size || used > m_file_size - std::uint64_t(entry.offset)) {
        error = format("%s lump: offset %" PRId32 " and length %" PRId32 " lie past the end of the %" PRIu64
                       "-byte file",
                       what, entry.offset, entry.length, m_file_size);
        return false;
    }
    return seek(entry.offset, what, error);
}

bool FileReader::read_entities(std::vector<char>& out, std::string& error) {
    const LumpEntry& entry = m_header.lumps[LUMP_ENTITIES];
    std::uint64_t length = 0;
    if (entry.length <= 0) {
        error = format("entity lump length %" PRId32 " is not positive", entry.length);
        return false;
    }
    if (!count_lump(LUMP_ENTITIES, "entity", 1, length, error)) return false;
    // One byte more than the lump, zero-filled, so the text ends in a NUL even if the file's copy
    // does not.
    out.assign(length + 1, '\0');
    return read_exact(out.data(), 1, length, "entity lump", error);
}

bool FileReader::read_texture_offsets(std::vector<std::int32_t>& out, std::string& error) {
    const LumpEntry& entry = m_header.lumps[LUMP_TEXTURES];
    const std::uint64_t length = static_cast<std::uint64_t>(static_cast<std::int64_t>(entry.length));
    out.clear();
    if (length == 0) return true;  // no textures at all
    // A non-empty lump needs at least the 4-byte count.
    if (length < 4 || length > 0x7fffffff) {
        error = format("texture lump length %" PRId32 " cannot hold its count", entry.length);
        return false;
    }
    std::int32_t n = 0;
    std::uint64_t bytes = 0;  // the whole lump must lie in the file, as texture records are cut from it
    // Record size 1 checks the whole lump against the file and seeks to its start, where the count
    // is read.
    if (!count_lump(LUMP_TEXTURES, "texture", 1, bytes, error) ||
        !read_exact(&n, sizeof(n), 1, "texture count", error))
        return false;
    // The count and its table must fit the lump: a 20-byte lump allows at most 4 offsets.
    if (n < 0 || 4 + 4 * std::uint64_t(n) > length) {
        error = format("texture count %" PRId32 " does not fit its lump", n);
        return false;
    }
    out.resize(std::size_t(n));
    if (!read_exact(out.data(), sizeof(std::int32_t), std::uint64_t(n), "texture offsets", error)) {
        out.clear();
        return false;
    }
    return true;
}

bool FileReader::read_texture_header(std::int32_t i, std::int32_t offset, MipTexture& out, std::string& error) {
    const LumpEntry& entry = m_header.lumps[LUMP_TEXTURES];
    // Offsets are relative to the lump start, and the whole 40-byte header must lie inside the
    // lump.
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
    // Bytes from the record to the end of the lump; read_texture_header has already ensured this
    // is at least 40.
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
    // The file position is just past the header that read_texture_header read, so the texels
    // follow directly.
    return read_exact(out.data() + sizeof(header), 1, size - sizeof(header), "texture pixels", error);
}

namespace {

bool faces_refer_within(const References& map, std::string& error) {
    // Accepts indexes in 0..size-1; negative values fail.
    const auto in = [](std::int64_t index, std::uint64_t size) { return index >= 0 && std::uint64_t(index) < size; };
    for (std::uint64_t i = 0; i < map.faces.size(); ++i) {
        const Face& f = map.faces[i];
        // Summed in 64 bits, so a large first_edge plus edge_count cannot overflow before the
        // comparison.
        const std::int64_t end = std::int64_t(f.first_edge) + f.edge_count;
        if (!in(f.plane, map.plane_count) || !in(f.texinfo, map.texture_info.size()) || f.first_edge < 0 ||
            f.edge_count < 0 || end > std::int64_t(map.surface_edges.size()))
            return fail_reference("face", i, error);
    }
    return true;
}

// The tree: whoever walks it (culling, visibility) may follow every index it holds.
bool tree_refers_within(const References& map, std::string& error) {
    const std::uint64_t face_count = map.faces.size();
    for (std::uint64_t i = 0; i < map.nodes.size(); ++i) {
        const Node& n = map.nodes[i];
        bool ok = n.plane >= 0 && std::uint64_t(n.plane) < map.plane_count &&
                  std::uint64_t(n.first_face) + n.face_count <= face_count;
        for (const std::int32_t child : n.children) {
            const std::int64_t c = child;
            // A negative child c names leaf -1 - c: -1 is leaf 0 and -3 is leaf 2.
            ok = ok && (c >= 0 ? std::uint64_t(c) < map.nodes.size() : std::uint64_t(-1 - c) < map.leaves.size());
        }
        if (!ok) return fail_reference("node", i, error);
    }
    for (std::uint64_t i = 0; i < map.leaves.size(); ++i) {
        const Leaf& l = map.leaves[i];
        if (std::uint64_t(l.first_mark_surface) + l.mark_surface_count > map.mark_surfaces.size())
            return fail_reference("leaf", i, error);
    }
    for (std::uint64_t i = 0; i < map.mark_surfaces.size(); ++i) {
        if (map.mark_surfaces[i] >= face_count) return fail_reference("mark surface", i, error);
    }
    return true;
}

}  // namespace

// Checks each kind of index against the lump it points into, and names the first record that
// points past it. Checks run in order: edges against vertices, surface edges against edges,
// texture infos against the texture count, faces, models, then the tree.
bool check_references(const References& map, std::string& error) {
    for (std::uint64_t i = 0; i < map.edges.size(); ++i) {
        const Edge& e = map.edges[i];
        if (e.v[0] >= map.vertex_count || e.v[1] >= map.vertex_count) return fail_reference("edge", i, error);
    }
    for (std::uint64_t i = 0; i < map.surface_edges.size(); ++i) {
        const std::int64_t e = map.surface_edges[i];
        // The sign of a surface edge only chooses the edge's direction; its magnitude is the
        // index, so -5 refers to edge 5.
        const std::uint64_t magnitude = static_cast<std::uint64_t>(e < 0 ? -e : e);
        if (magnitude >= map.edges.size()) return fail_reference("surface edge", i, error);
    }
    for (std::uint64_t i = 0; i < map.texture_info.size(); ++i) {
        if (map.texture_info[i].texture >= map.texture_count) return fail_reference("texture info", i, error);
    }
    if (!faces_refer_within(map, error)) return false;
    // At least one model is required, because model 0 is the world.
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
    return tree_refers_within(map, error);
}

std::string texture_name(const std::vector<std::uint8_t>& record) {
    // The name is the first 16 bytes up to the first NUL; records shorter than 16 bytes give an
    // empty name.
    if (record.size() < 16) return {};
    std::size_t n = 0;
    while (n < 16 && record[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(record.data()), n);
}

std::string classic_limit_exceeded(const BspData& b) {
    struct Check { const char* what; std::uint64_t count, limit; };
    // Entity text counts one byte more for the NUL that write_bsp appends. Mark surfaces are held
    // to the face limit and surface edges to the edge limit. The first count over its limit, in
    // this order, is the one reported.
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
        if (c.count > c.limit)
            return std::string("too many ") + c.what + ": " + std::to_string(c.count) + " (version 29 holds " +
                   std::to_string(c.limit) + ")";
    }
    return {};
}

LayoutChoice choose_layout(const BspData& bsp) {
    std::string over = classic_limit_exceeded(bsp);
    // The second member holds the reason for the choice, usable in messages.
    if (over.empty()) return {Layout::V29, "the map fits the version-29 limits"};
    return {Layout::Bsp2, std::move(over)};
}

bool write_bsp(const std::string& path, const BspData& b, std::string& error) {
    // The layout is not chosen here: the caller sets b.layout, for instance from choose_layout.
    // Narrowing to version 29 can still fail for an index past 16 bits.
    const Layout layout = b.layout;
    std::vector<std::uint8_t> lumps[LUMP_COUNT];
    lumps[LUMP_ENTITIES].assign(b.entities.begin(), b.entities.end());
    lumps[LUMP_ENTITIES].push_back(0);
    lumps[LUMP_TEXTURES] = texture_lump(b.textures);
    lumps[LUMP_VISIBILITY] = b.visibility;
    lumps[LUMP_LIGHTING] = b.lighting;
    const bool encoded = encode_records(layout, b.planes, "plane", lumps[LUMP_PLANES], error) &&
                         encode_records(layout, b.vertices, "vertex", lumps[LUMP_VERTICES], error) &&
                         encode_records(layout, b.nodes, "node", lumps[LUMP_NODES], error) &&
                         encode_records(layout, b.texinfo, "texture info", lumps[LUMP_TEXINFO], error) &&
                         encode_records(layout, b.faces, "face", lumps[LUMP_FACES], error) &&
                         encode_records(layout, b.clipnodes, "clip node", lumps[LUMP_CLIPNODES], error) &&
                         encode_records(layout, b.leaves, "leaf", lumps[LUMP_LEAVES], error) &&
                         encode_records(layout, b.marksurfaces, "mark surface", lumps[LUMP_MARKSURFACES], error) &&
                         encode_records(layout, b.edges, "edge", lumps[LUMP_EDGES], error) &&
                         encode_records(layout, b.surfedges, "surface edge", lumps[LUMP_SURFEDGES], error) &&
                         encode_records(layout, b.models, "model", lumps[LUMP_MODELS], error);
    if (!encoded) {
        // encode_records has already named the failing record; the path and layout are put in
        // front of that message.
        error = path + ": cannot be written as " + layout_name(layout) + ": " + error;
        return false;
    }

    Header header{};
    header.version = layout == Layout::V29 ? BSP_VERSION : BSP2_IDENT;
    std::vector<std::uint8_t> file(sizeof(header), 0);
    // Lumps go in enum order, each starting on a 4-byte boundary; every offset and length must fit
    // the header's int32 fields.
    for (int k = 0; k < LUMP_COUNT; ++k) {
        while (file.size() % 4) file.push_back(0);
        if (file.size() + lumps[k].size() > 0x7fffffff) {
            error = path + ": the map does not fit in a file of 2 GiB";
            return false;
        }
        header.lumps[k].offset = static_cast<std::int32_t>(file.size());
        header.lumps[k].length = static_cast<std::int32_t>(lumps[k].size());
        file.insert(file.end(), lumps[k].begin(), lumps[k].end());
    }
    // Only now are all offsets known, so the header is copied into the bytes reserved for it at
    // the start.
    std::memcpy(file.data(), &header, sizeof(header));

    // Writing to the temporary name and renaming afterwards keeps any existing file at path until
    // the new one is complete; the temporary file is removed on failure.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()))) {
            error = path + ": cannot be written";
            std::remove(temp.c_str());
            return false;
        }
    }
    // The stream's scope has closed by this point, so its buffered bytes are flushed before the
    // rename.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": cannot be replaced";
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// Reads in this order and stops at the first failure. A null clipnodes pointer skips that lump for
// callers that have no use for it.
bool read_shared_lumps(FileReader& reader, const SharedLumps& to, std::string& error) {
    return reader.read_lump(LUMP_PLANES, "plane", *to.planes, error) &&
           reader.read_lump(LUMP_VERTICES, "vertex", *to.vertices, error) &&
           reader.read_lump(LUMP_VISIBILITY, "visibility", *to.visibility, error) &&
           reader.read_lump(LUMP_NODES, "node", *to.nodes, error) &&
           reader.read_lump(LUMP_TEXINFO, "texture info", *to.texinfo, error) &&
           reader.read_lump(LUMP_FACES, "face", *to.faces, error) &&
           reader.read_lump(LUMP_LIGHTING, "lighting", *to.lighting, error) &&
           (!to.clipnodes || reader.read_lump(LUMP_CLIPNODES, "clip node", *to.clipnodes, error)) &&
           reader.read_lump(LUMP_LEAVES, "leaf", *to.leaves, error) &&
           reader.read_lump(LUMP_MARKSURFACES, "mark surface", *to.marksurfaces, error) &&
           reader.read_lump(LUMP_EDGES, "edge", *to.edges, error) &&
           reader.read_lump(LUMP_SURFEDGES, "surface edge", *to.surfedges, error) &&
           reader.read_lump(LUMP_MODELS, "model", *to.models, error);
}

References references_of(const SharedLumps& lumps, std::uint64_t texture_count) {
    // The texture count is passed in because the texture lump is read apart from the shared lumps.
    return {lumps.vertices->size(), lumps.planes->size(), texture_count, *lumps.edges, *lumps.surfedges,
            *lumps.texinfo,         *lumps.faces,         *lumps.models,  *lumps.nodes, *lumps.leaves,
            *lumps.marksurfaces};
}

bool read_bsp(const std::string& path, BspData& b, std::string& error) {
    FileReader reader;
    if (!reader.open(path)) {
        error = path + ": cannot be opened";
        return false;
    }
    // Puts the path in front of whatever message the failing step left in error.
    auto fail = [&] {
        error = path + ": " + error;
        return false;
    };
    if (!reader.read_header(error)) return fail();
    if (reader.header().version != BSP_VERSION && reader.layout() != Layout::Bsp2) {
        error = "not a version 29 or BSP2 map";
        return fail();
    }
    b.layout = reader.layout();
    std::vector<char> text;
    if (!reader.read_entities(text, error)) return fail();
    // Stops at the first NUL; the buffer's extra trailing NUL keeps strnlen inside it.
    b.entities.assign(text.data(), strnlen(text.data(), text.size()));

    std::vector<std::int32_t> offsets;
    if (!reader.read_texture_offsets(offsets, error)) return fail();
    b.textures.assign(offsets.size(), {});
    // The budget for all texture records together is the texture lump's length; a negative length
    // gives 0.
    std::uint64_t byte_budget = std::uint64_t(std::max(0, reader.header().lumps[LUMP_TEXTURES].length));
    for (std::uint64_t i = 0; i < offsets.size(); ++i) {
        // An offset of -1 marks a texture that has no record; its entry stays empty, as
        // texture_lump writes it back.
        if (offsets[i] == -1) continue;
        if (!reader.read_texture_record(std::int32_t(i), offsets[i], byte_budget, b.textures[i], error))
            return fail();
    }

    const SharedLumps lumps{&b.planes, &b.vertices, &b.visibility, &b.nodes,        &b.texinfo,
                            &b.faces,  &b.lighting, &b.clipnodes,  &b.leaves,       &b.marksurfaces,
                            &b.edges,  &b.surfedges, &b.models};
    if (!read_shared_lumps(reader, lumps, error)) return fail();
    // Texture infos are checked against the number of texture slots, counting empty ones; on
    // success this returns true without calling fail.
    return check_references(references_of(lumps, b.textures.size()), error) || fail();
}

}  // namespace kel::bsp
