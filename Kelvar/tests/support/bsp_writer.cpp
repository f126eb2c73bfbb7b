/*
 * Builds compiled map and texture archive files in memory. BspWriter keeps each lump's records in
 * public vectors that tests fill directly or through add_texinfo, add_face and add_model. bytes()
 * encodes those vectors in the chosen layout, places the lumps after the header and then applies
 * the damage overrides. WadWriter does the same for named entries followed by a directory. Both
 * write() methods pass bytes() to write_file, which throws if the stream fails.
 */
#include "support/bsp_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace kel::test {
namespace {

// Appends the raw bytes of value as they sit in memory, in host byte order and with any padding
// included.
template <class T>
void append(std::vector<std::uint8_t>& out, const T& value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

// An encoding failure becomes a std::runtime_error carrying the encoder's message, so it surfaces
// as an exception from bytes().
template <class T>
std::vector<std::uint8_t> records(bsp::Layout layout, const std::vector<T>& items) {
    std::vector<std::uint8_t> out;
    std::string error;
    if (!bsp::encode_records(layout, items, "record", out, error)) throw std::runtime_error(error);
    return out;
}

}  // namespace

BspWriter::BspWriter() {
    edges.push_back({{0, 0}});  // edge 0 is never walked by real tools
    // The normal's axis is type % 3, so types 0 and 3 both get (1, 0, 0) and type 4 gets (0, 1,
    // 0).
    for (std::int32_t type = 0; type < 6; ++type) {
        bsp::Plane p{};
        p.normal[type % 3] = 1.0f;
        p.type = type;
        planes.push_back(p);
    }
    textures.push_back(texture("wall", 64, 64));
}

bsp::MipTexture BspWriter::texture(const std::string& name, std::uint32_t width, std::uint32_t height) {
    bsp::MipTexture t{};
    // Copies at most sizeof(t.name) bytes. The rest of the name, and the mip offsets, stay zero
    // from the value-initialisation above.
    std::memcpy(t.name, name.c_str(), std::min(name.size(), sizeof(t.name)));
    t.width = width;
    t.height = height;
    return t;
}

std::int32_t BspWriter::add_texinfo(glm::vec3 s, float s_offset, glm::vec3 t, float t_offset,
                                    std::uint32_t texture_index) {
    bsp::TexInfo info{{s.x, s.y, s.z}, s_offset, {t.x, t.y, t.z}, t_offset, texture_index, 0};
    texinfo.push_back(info);
    return std::int32_t(texinfo.size() - 1);
}

std::int32_t BspWriter::add_face(const std::vector<glm::vec3>& corners, std::int32_t texinfo_index,
                                 std::uint16_t plane, std::int32_t light_offset) {
    // Every call adds fresh vertices, so neighbouring faces never share vertex or edge indices.
    const std::size_t first_vertex = vertices.size();
    for (const glm::vec3& c : corners) vertices.push_back({c.x, c.y, c.z});
    bsp::Face face{};
    face.plane = plane;
    face.first_edge = std::int32_t(surface_edges.size());
    face.edge_count = std::int32_t(corners.size());
    face.texinfo = texinfo_index;
    face.styles[0] = 0;
    face.styles[1] = face.styles[2] = face.styles[3] = 255;
    face.light_offset = light_offset;
    // Edge i runs from corner i to corner i + 1, and the last edge wraps back to the first corner.
    // On a fresh writer, a square takes vertices 0 to 3 and edges 1 to 4, following the
    // placeholder edge; its surface edges 0 to 3 hold 1, 2, 3 and 4.
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const auto a = std::uint32_t(first_vertex + i);
        const auto b = std::uint32_t(first_vertex + (i + 1) % corners.size());
        edges.push_back({{a, b}});
        surface_edges.push_back(std::int32_t(edges.size() - 1));
    }
    faces.push_back(face);
    return std::int32_t(faces.size() - 1);
}

void BspWriter::add_model(std::int32_t first_face, std::int32_t face_count, glm::vec3 mins, glm::vec3 maxs,
                          glm::vec3 origin) {
    bsp::Model m{};
    for (int a = 0; a < 3; ++a) {
        m.mins[a] = mins[a];
        m.maxs[a] = maxs[a];
        m.origin[a] = origin[a];
    }
    m.first_face = first_face;
    m.face_count = face_count;
    models.push_back(m);
}

std::vector<std::uint8_t> BspWriter::bytes() const {
    std::array<std::vector<std::uint8_t>, bsp::LUMP_COUNT> lumps;
    // The terminating zero byte counts in the lump length.
    lumps[bsp::LUMP_ENTITIES].assign(entities.begin(), entities.end());
    lumps[bsp::LUMP_ENTITIES].push_back(0);
    lumps[bsp::LUMP_PLANES] = records(layout, planes);
    {
        // The lump holds a count, then one int32 offset per slot measured from the lump start,
        // then the headers of the present slots. For slots {wall, nullopt, x} the offsets are 16,
        // -1 and 16 + sizeof(bsp::MipTexture). No texel data follows the headers.
        std::vector<std::uint8_t>& out = lumps[bsp::LUMP_TEXTURES];
        append(out, std::int32_t(textures.size()));
        std::int32_t next = std::int32_t(4 + 4 * textures.size());
        for (const auto& t : textures) {
            append(out, t ? next : std::int32_t(-1));
            if (t) next += sizeof(bsp::MipTexture);
        }
        for (const auto& t : textures)
            if (t) append(out, *t);
    }
    lumps[bsp::LUMP_VERTICES] = records(layout, vertices);
    lumps[bsp::LUMP_VISIBILITY] = visibility;
    lumps[bsp::LUMP_NODES] = records(layout, nodes);
    lumps[bsp::LUMP_TEXINFO] = records(layout, texinfo);
    lumps[bsp::LUMP_FACES] = records(layout, faces);
    lumps[bsp::LUMP_LIGHTING] = lighting;
    lumps[bsp::LUMP_LEAVES] = records(layout, leaves);
    lumps[bsp::LUMP_MARKSURFACES] = records(layout, mark_surfaces);
    lumps[bsp::LUMP_EDGES] = records(layout, edges);
    lumps[bsp::LUMP_SURFEDGES] = records(layout, surface_edges);
    lumps[bsp::LUMP_MODELS] = records(layout, models);
    // Raw replacements are applied after every vector is encoded, so they win, but an encoding
    // failure still throws first.
    for (int k = 0; k < bsp::LUMP_COUNT; ++k)
        if (raw_lump[k]) lumps[k] = *raw_lump[k];

    bsp::Header header{};
    header.version = version_override.value_or(layout == bsp::Layout::V29 ? bsp::BSP_VERSION : bsp::BSP2_IDENT);
    std::vector<std::uint8_t> body;
    // Directory offsets are where the bytes really land, and overrides change only the directory
    // entry. Lengths are unpadded; the body is then padded to a multiple of 4, so a 61-byte lump
    // is followed by 3 zero bytes.
    for (int k = 0; k < bsp::LUMP_COUNT; ++k) {
        header.lumps[k].offset = std::int32_t(bsp::HEADER_SIZE + body.size());
        header.lumps[k].length = std::int32_t(lumps[k].size());
        if (offset_override[k]) header.lumps[k].offset = *offset_override[k];
        if (length_override[k]) header.lumps[k].length = *length_override[k];
        body.insert(body.end(), lumps[k].begin(), lumps[k].end());
        while (body.size() % 4) body.push_back(0);
    }
    std::vector<std::uint8_t> out;
    append(out, header);
    out.insert(out.end(), body.begin(), body.end());
    // A truncate_to at or beyond the file size leaves the file whole.
    if (truncate_to && *truncate_to < out.size()) out.resize(*truncate_to);
    return out;
}

void BspWriter::write(const std::filesystem::path& path) const { write_file(path, bytes()); }

void WadWriter::add_palette(const std::string& name, const std::vector<std::uint8_t>& rgb) {
    entries.push_back({0x40, name, rgb, std::nullopt});
}

void WadWriter::add_texture(const std::string& name, std::uint32_t width, std::uint32_t height,
                            const std::vector<std::uint8_t>& indices) {
    bsp::MipTexture header = BspWriter::texture(name, width, height);
    // Levels 1 to 3 all point just past level 0. For 16 x 16 the offsets are
    // sizeof(bsp::MipTexture) and that plus 256. The count of indices is not checked against width
    // * height.
    const std::uint32_t level0 = width * height;
    header.offsets[0] = sizeof(bsp::MipTexture);
    header.offsets[1] = header.offsets[2] = header.offsets[3] = sizeof(bsp::MipTexture) + level0;
    Entry entry{0x44, name, {}, std::nullopt};
    append(entry.data, header);
    entry.data.insert(entry.data.end(), indices.begin(), indices.end());
    entries.push_back(std::move(entry));
}

void WadWriter::add_texture_header_only(const std::string& name, std::uint32_t width, std::uint32_t height) {
    bsp::MipTexture header = BspWriter::texture(name, width, height);
    header.offsets[0] = sizeof(bsp::MipTexture);
    Entry entry{0x44, name, {}, std::nullopt};
    append(entry.data, header);
    entries.push_back(std::move(entry));
}

// The file is a 12-byte header (magic, count, directory offset), then the entry data back to back,
// then a 32-byte directory record per entry. Entries of 768 and 100 bytes sit at 12 and 780, and
// the directory starts at 880.
std::vector<std::uint8_t> WadWriter::bytes() const {
    std::vector<std::uint8_t> data;
    std::vector<std::int32_t> offsets;
    for (const Entry& e : entries) {
        offsets.push_back(std::int32_t(12 + data.size()));
        data.insert(data.end(), e.data.begin(), e.data.end());
    }
    std::vector<std::uint8_t> out(magic, magic + 4);
    append(out, count_override.value_or(std::int32_t(entries.size())));
    append(out, directory_offset_override.value_or(std::int32_t(12 + data.size())));
    out.insert(out.end(), data.begin(), data.end());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        append(out, e.offset_override.value_or(offsets[i]));
        // The size is written twice; after it come the kind byte, three zero bytes and the name
        // cut or zero-padded to 16 bytes.
        append(out, std::int32_t(e.data.size()));
        append(out, std::int32_t(e.data.size()));
        out.push_back(e.kind);
        out.push_back(0);
        out.push_back(0);
        out.push_back(0);
        char name[16] = {};
        std::memcpy(name, e.name.c_str(), std::min(e.name.size(), sizeof(name)));
        out.insert(out.end(), name, name + 16);
    }
    return out;
}

void WadWriter::write(const std::filesystem::path& path) const { write_file(path, bytes()); }

std::vector<std::uint8_t> ramp_palette() {
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 256; ++i) {
        rgb.push_back(std::uint8_t(i));
        rgb.push_back(std::uint8_t(255 - i));
        rgb.push_back(std::uint8_t(i / 2));
    }
    return rgb;
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A single check after writing covers both a failed open and a failed write, since writing to
    // a failed stream also fails.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::filesystem::path& dir)
    : m_previous(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing, so failing to return to the
    // previous directory is ignored.
    std::filesystem::current_path(m_previous, ec);
}

}  // namespace kel::test
