#pragma once
// Reading and writing compiled maps of both layouts (version 29 and BSP2, told apart by the
// header's first four bytes). One reader serves the engine and the map tools, so both apply the
// same bounds checks; errors come back as text without the file's path, which each caller adds
// in its own style.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kel/formats/bsp_layout.h"
#include "kel/formats/bsp_records.h"

namespace kel::bsp {

// A negative lump length becomes a count far above anything a file can hold.
std::uint64_t record_count(const LumpEntry& entry, std::uint64_t record_size);

// Reads lumps of an open compiled map. Counts are whole-record quotients (a trailing partial
// record is ignored). No count has a fixed limit: every lump must lie inside the file, which
// bounds what a damaged header can make the reader allocate.
class FileReader {
public:
    // False when the file cannot be opened (the caller words that error).
    bool open(const std::string& path);
    // Reads the 124-byte header and tells the layout from it: "BSP2" is the large layout, any
    // other number is read as version 29, except the older "2PSB" variant, which is refused.
    bool read_header(std::string& error);
    const Header& header() const { return m_header; }
    Layout layout() const { return m_layout; }

    bool seek(std::int64_t offset, const char* what, std::string& error);
    bool read_exact(void* out, std::uint64_t size, std::uint64_t count, const char* what, std::string& error);

    // A lump into wide in-memory records, converted from the file's layout.
    template <class T>
    bool read_lump(int lump, const char* what, std::vector<T>& out, std::string& error) {
        std::uint64_t n = 0;
        const std::uint64_t size = record_size<T>(m_layout);
        if (!count_lump(lump, what, size, n, error)) return false;
        std::vector<std::uint8_t> bytes(n * size);
        if (!read_exact(bytes.data(), size, n, what, error)) return false;
        decode_records(m_layout, bytes.data(), n, out);
        return true;
    }

    // The entity text: the lump's bytes (at least one) and a terminating NUL.
    bool read_entities(std::vector<char>& out, std::string& error);
    // The texture lump's count and offsets; none for an empty lump.
    bool read_texture_offsets(std::vector<std::int32_t>& out, std::string& error);
    // The 40-byte header of texture i at offset (relative to the texture lump).
    bool read_texture_header(std::int32_t i, std::int32_t offset, MipTexture& out, std::string& error);
    // Header and pixels of texture i, as much of its four levels as the lump holds. Every record
    // read takes its bytes from byte_budget (start: the lump's length), so damaged offsets that
    // share bytes cannot multiply the memory taken.
    bool read_texture_record(std::int32_t i, std::int32_t offset, std::uint64_t& byte_budget,
                             std::vector<std::uint8_t>& out, std::string& error);

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    bool count_lump(int lump, const char* what, std::uint64_t record_size, std::uint64_t& count,
                    std::string& error);

    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::uint64_t m_file_size = 0;
    Header m_header{};
    Layout m_layout = Layout::V29;
};

// The lumps whose indices geometry and lighting follow.
struct References {
    std::uint64_t vertex_count = 0;
    std::uint64_t plane_count = 0;
    std::uint64_t texture_count = 0;
    std::span<const Edge> edges;
    std::span<const std::int32_t> surface_edges;
    std::span<const TexInfo> texture_info;
    std::span<const Face> faces;
    std::span<const Model> models;
    std::span<const Node> nodes;
    std::span<const Leaf> leaves;
    std::span<const MarkSurface> mark_surfaces;
};

// The lumps the engine and the tools read alike, in the file's order of reading. A null clipnodes
// skips that lump (the engine does not use it).
struct SharedLumps {
    std::vector<Plane>* planes;
    std::vector<Vertex>* vertices;
    std::vector<std::uint8_t>* visibility;
    std::vector<Node>* nodes;
    std::vector<TexInfo>* texinfo;
    std::vector<Face>* faces;
    std::vector<std::uint8_t>* lighting;
    std::vector<ClipNode>* clipnodes;
    std::vector<Leaf>* leaves;
    std::vector<MarkSurface>* marksurfaces;
    std::vector<Edge>* edges;
    std::vector<std::int32_t>* surfedges;
    std::vector<Model>* models;
};
bool read_shared_lumps(FileReader& reader, const SharedLumps& to, std::string& error);
References references_of(const SharedLumps& lumps, std::uint64_t texture_count);

// Checks every index between those lumps (the tree's too: node planes, children and face ranges,
// leaf mark-surface ranges, mark surfaces), and that model 0 (the world) exists.
bool check_references(const References& map, std::string& error);

// A whole compiled map in growable lumps, as the map tools build and rewrite it.
struct BspData {
    std::string entities;  // without the terminating NUL
    std::vector<Plane> planes;
    std::vector<std::vector<std::uint8_t>> textures;  // mip texture records; empty = absent (-1)
    std::vector<Vertex> vertices;
    std::vector<std::uint8_t> visibility;
    std::vector<Node> nodes;
    std::vector<TexInfo> texinfo;
    std::vector<Face> faces;
    std::vector<std::uint8_t> lighting;
    std::vector<ClipNode> clipnodes;
    std::vector<Leaf> leaves;
    std::vector<MarkSurface> marksurfaces;
    std::vector<Edge> edges;
    std::vector<std::int32_t> surfedges;
    std::vector<Model> models;
    // The layout it was read in, and the one write_bsp writes.
    Layout layout = Layout::V29;
};

// The first classic limit the map passes, worded for a log line ("too many leaves: 8974 (version
// 29 holds 8192)"); empty when the map fits them all.
std::string classic_limit_exceeded(const BspData& bsp);

// Version 29 when the map fits its classic limits (so that other engines load it), else BSP2;
// reason says why, for the tools' log line.
struct LayoutChoice {
    Layout layout = Layout::V29;
    std::string reason;
};
LayoutChoice choose_layout(const BspData& bsp);

// Writes bsp.layout beside the target and renames, so a failed write never leaves half a map.
// Fails for version 29 when an index does not fit its narrow record.
bool write_bsp(const std::string& path, const BspData& bsp, std::string& error);

// Reads a map of either layout with every check the engine applies; error starts with the path.
bool read_bsp(const std::string& path, BspData& bsp, std::string& error);

// Name of a texture record ("" for an absent one).
std::string texture_name(const std::vector<std::uint8_t>& record);

}  // namespace kel::bsp
