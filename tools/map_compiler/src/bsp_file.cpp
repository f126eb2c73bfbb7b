/*
 * Serializes a BspData into one binary map file and parses such a file back. write_bsp packs each
 * lump into its own byte buffer, places the lumps after the header in lump order on 4-byte
 * boundaries, and copies the header in last, once every offset is known. Most lumps are record
 * vectors copied raw; the texture lump is a count, an offset table and 4-byte-aligned records.
 * read_bsp checks the version and that every lump lies inside the file before copying records,
 * then rebuilds the textures from their offset table under a byte budget. write_bsp does not call
 * check_limits.
 */
#include "bsp_file.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace mapc {
namespace bsp = kel::bsp;
namespace {

// Copies the vector's bytes as they lie in memory, with no per-field conversion; an empty vector
// adds nothing.
template <typename T>
void append_records(std::vector<std::uint8_t>& out, const std::vector<T>& v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(v.data());
    out.insert(out.end(), p, p + v.size() * sizeof(T));
}

// Replaces out with the lump's records, or returns false when the length is not a whole multiple
// of the record size. The lump's range inside file is not checked here; read_bsp checks it for
// every lump before calling this.
template <typename T>
bool take_records(const std::vector<std::uint8_t>& file, const bsp::LumpEntry& lump, std::vector<T>& out) {
    out.clear();
    if (lump.length % static_cast<std::int32_t>(sizeof(T)) != 0) return false;
    out.resize(static_cast<size_t>(lump.length) / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), file.data() + lump.offset, out.size() * sizeof(T));
    return true;
}

}  // namespace

std::string texture_name(const std::vector<std::uint8_t>& record) {
    // A record shorter than 16 bytes gives an empty name. Otherwise the name ends at the first
    // NUL, or after 16 bytes when all 16 are non-zero.
    if (record.size() < 16) return {};
    size_t n = 0;
    while (n < 16 && record[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(record.data()), n);
}

// The checks run in table order and only the first lump over its limit is reported; a count equal
// to its limit passes.
bool check_limits(const BspData& b, std::string& error) {
    struct Check { const char* what; std::uint64_t count, limit; };
    // The entity count includes the NUL that write_bsp appends, and it is checked against one less
    // than the limit.
    const Check checks[] = {
        {"entity text bytes", b.entities.size() + 1, bsp::MAX_MAP_ENTSTRING - 1},
        {"planes", b.planes.size(), bsp::MAX_MAP_PLANES},
        {"textures", b.textures.size(), bsp::MAX_MAP_TEXTURES},
        {"vertices", b.vertices.size(), bsp::MAX_MAP_VERTS},
        {"visibility bytes", b.visibility.size(), bsp::MAX_MAP_VISIBILITY},
        {"nodes", b.nodes.size(), bsp::MAX_MAP_NODES},
        {"texture infos", b.texinfo.size(), bsp::MAX_MAP_TEXINFO},
        {"faces", b.faces.size(), bsp::MAX_MAP_FACES},
        {"lighting bytes", b.lighting.size(), bsp::MAX_MAP_LIGHTING},
        {"clip nodes", b.clipnodes.size(), 32767},
        {"leaves", b.leaves.size(), bsp::MAX_MAP_LEAFS},
        {"mark surfaces", b.marksurfaces.size(), bsp::MAX_MAP_FACES},
        {"edges", b.edges.size(), bsp::MAX_MAP_EDGES},
        {"surface edges", b.surfedges.size(), bsp::MAX_MAP_EDGES},
        {"models", b.models.size(), bsp::MAX_MAP_MODELS},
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
    // One buffer per lump, indexed by lump number, concatenated into the file below.
    std::vector<std::uint8_t> lumps[bsp::kLumpCount];
    lumps[bsp::LUMP_ENTITIES].assign(b.entities.begin(), b.entities.end());
    // The text is stored with a NUL terminator, which read_bsp strips on load.
    lumps[bsp::LUMP_ENTITIES].push_back(0);
    append_records(lumps[bsp::LUMP_PLANES], b.planes);
    {
        auto& t = lumps[bsp::LUMP_TEXTURES];
        const std::int32_t count = static_cast<std::int32_t>(b.textures.size());
        // Layout: an int32 count, then one int32 offset per texture measured from the lump start,
        // then the records. Example: two textures, the first empty and the second 100 bytes: the
        // table fills bytes 0 to 11, the offsets are -1 and 12, and the lump is 112 bytes.
        t.resize(4 + 4 * b.textures.size());
        std::memcpy(t.data(), &count, 4);
        for (size_t i = 0; i < b.textures.size(); ++i) {
            std::int32_t offset = -1;
            if (!b.textures[i].empty()) {
                while (t.size() % 4) t.push_back(0);
                // Padding keeps each record 4-byte aligned relative to the lump start, and the
                // lump itself starts 4-aligned in the file.
                offset = static_cast<std::int32_t>(t.size());
                t.insert(t.end(), b.textures[i].begin(), b.textures[i].end());
            }
            std::memcpy(t.data() + 4 + 4 * i, &offset, 4);
        }
    }
    append_records(lumps[bsp::LUMP_VERTICES], b.vertices);
    lumps[bsp::LUMP_VISIBILITY] = b.visibility;
    append_records(lumps[bsp::LUMP_NODES], b.nodes);
    append_records(lumps[bsp::LUMP_TEXINFO], b.texinfo);
    append_records(lumps[bsp::LUMP_FACES], b.faces);
    lumps[bsp::LUMP_LIGHTING] = b.lighting;
    append_records(lumps[bsp::LUMP_CLIPNODES], b.clipnodes);
    append_records(lumps[bsp::LUMP_LEAVES], b.leaves);
    append_records(lumps[bsp::LUMP_MARKSURFACES], b.marksurfaces);
    append_records(lumps[bsp::LUMP_EDGES], b.edges);
    append_records(lumps[bsp::LUMP_SURFEDGES], b.surfedges);
    append_records(lumps[bsp::LUMP_MODELS], b.models);

    bsp::Header header{};
    header.version = bsp::kVersion;
    // Zeroed space is reserved for the header, which is copied over it once the lump offsets are
    // filled in.
    std::vector<std::uint8_t> file(sizeof(header), 0);
    for (int k = 0; k < bsp::kLumpCount; ++k) {
        while (file.size() % 4) file.push_back(0);
        // An empty lump gets length 0 at the current aligned offset.
        header.lumps[k].offset = static_cast<std::int32_t>(file.size());
        header.lumps[k].length = static_cast<std::int32_t>(lumps[k].size());
        file.insert(file.end(), lumps[k].begin(), lumps[k].end());
    }
    std::memcpy(file.data(), &header, sizeof(header));

    // Write beside the target and rename, so a failed write never leaves half a map.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        // If opening or writing fails, the temp file is removed and the file at path is left as it
        // was.
        if (!out || !out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()))) {
            error = path + ": cannot be written";
            std::remove(temp.c_str());
            return false;
        }
    }
    // If the rename fails, the temp file is removed and any existing file at path stays.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": cannot be replaced";
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool read_bsp(const std::string& path, BspData& b, std::string& error) {
    std::vector<std::uint8_t> file;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) { error = path + ": cannot be opened"; return false; }
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        // Files of unknown size or larger than 1 GiB (1 << 30 bytes) are refused before anything
        // is allocated.
        if (size < 0 || size > (1ll << 30)) { error = path + ": unusable file size"; return false; }
        in.seekg(0);
        file.resize(static_cast<size_t>(size));
        if (!in.read(reinterpret_cast<char*>(file.data()), size)) { error = path + ": read failed"; return false; }
    }
    if (file.size() < sizeof(bsp::Header)) { error = path + ": too short for a header"; return false; }
    bsp::Header h;
    std::memcpy(&h, file.data(), sizeof(h));
    if (h.version != bsp::kVersion) { error = path + ": not a version 29 map"; return false; }
    for (int k = 0; k < bsp::kLumpCount; ++k) {
        const auto& l = h.lumps[k];
        // The sum is taken in 64 bits so offset plus length cannot overflow. Because every lump
        // passes this check, take_records can copy without checking the range again.
        if (l.offset < 0 || l.length < 0 || static_cast<std::uint64_t>(l.offset) + static_cast<std::uint64_t>(l.length) > file.size()) {
            error = path + ": lump " + std::to_string(k) + " lies outside the file";
            return false;
        }
    }
    const auto& ent = h.lumps[bsp::LUMP_ENTITIES];
    b.entities.assign(reinterpret_cast<const char*>(file.data() + ent.offset), static_cast<size_t>(ent.length));
    // Anything after the first NUL in the entity lump is dropped.
    if (const size_t nul = b.entities.find('\0'); nul != std::string::npos) b.entities.resize(nul);

    // The && chain stops at the first bad lump; lumps read before it stay filled in b.
    bool ok = take_records(file, h.lumps[bsp::LUMP_PLANES], b.planes) &&
              take_records(file, h.lumps[bsp::LUMP_VERTICES], b.vertices) &&
              take_records(file, h.lumps[bsp::LUMP_VISIBILITY], b.visibility) &&
              take_records(file, h.lumps[bsp::LUMP_NODES], b.nodes) &&
              take_records(file, h.lumps[bsp::LUMP_TEXINFO], b.texinfo) &&
              take_records(file, h.lumps[bsp::LUMP_FACES], b.faces) &&
              take_records(file, h.lumps[bsp::LUMP_LIGHTING], b.lighting) &&
              take_records(file, h.lumps[bsp::LUMP_CLIPNODES], b.clipnodes) &&
              take_records(file, h.lumps[bsp::LUMP_LEAVES], b.leaves) &&
              take_records(file, h.lumps[bsp::LUMP_MARKSURFACES], b.marksurfaces) &&
              take_records(file, h.lumps[bsp::LUMP_EDGES], b.edges) &&
              take_records(file, h.lumps[bsp::LUMP_SURFEDGES], b.surfedges) &&
              take_records(file, h.lumps[bsp::LUMP_MODELS], b.models);
    if (!ok) { error = path + ": a lump's length is not a whole number of records"; return false; }

    b.textures.clear();
    const auto& tl = h.lumps[bsp::LUMP_TEXTURES];
    // A texture lump shorter than 4 bytes yields no textures.
    if (tl.length >= 4) {
        const std::uint8_t* base = file.data() + tl.offset;
        std::int32_t count;
        std::memcpy(&count, base, 4);
        // The count is capped at the engine limit, and the whole offset table must fit in the
        // lump.
        if (count < 0 || static_cast<std::uint64_t>(count) > bsp::MAX_MAP_TEXTURES ||
            4 + 4ull * static_cast<std::uint64_t>(count) > static_cast<std::uint64_t>(tl.length)) {
            error = path + ": bad texture count";
            return false;
        }
        b.textures.resize(static_cast<size_t>(count));
        // Records of a well-formed lump do not overlap; together they fit in it.
        std::uint64_t byte_budget = static_cast<std::uint64_t>(tl.length);
        for (std::int32_t i = 0; i < count; ++i) {
            std::int32_t off;
            std::memcpy(&off, base + 4 + 4 * i, 4);
            // -1 marks an absent texture, which stays an empty vector.
            if (off == -1) continue;
            // The record's 40 header bytes must lie inside the lump.
            if (off < 0 || static_cast<std::uint64_t>(off) + 40 > static_cast<std::uint64_t>(tl.length)) {
                error = path + ": texture " + std::to_string(i) + " lies outside its lump";
                return false;
            }
            bsp::MipTexture mt;
            std::memcpy(&mt, base + off, sizeof(mt));
            std::uint64_t size = 40;
            // The four mip levels hold w*h, w*h/4, w*h/16 and w*h/64 bytes, which add up to
            // w*h*85/64. Example: 64x64 gives 40 + 5440 = 5480 bytes. When either side exceeds
            // 4096, only the 40-byte header is kept.
            if (mt.width <= 4096 && mt.height <= 4096)
                size += static_cast<std::uint64_t>(mt.width) * mt.height * 85 / 64;
            // Clamped to the bytes left in the lump after off, so a truncated final record is kept
            // only in part.
            size = std::min<std::uint64_t>(size, static_cast<std::uint64_t>(tl.length - off));
            if (size > byte_budget) {
                error = path + ": texture " + std::to_string(i) + ": the textures claim more bytes than their lump holds";
                return false;
            }
            byte_budget -= size;
            b.textures[static_cast<size_t>(i)].assign(base + off, base + off + size);
        }
    }
    return true;
}

}  // namespace mapc
