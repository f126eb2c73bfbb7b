#pragma once
// Reading and writing version-29 compiled maps. One reader serves the engine (fixed-capacity
// arrays) and the map tools (growable lumps), so both apply the same bounds checks; errors come
// back as text without the file's path, which each caller adds in its own style.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kel/formats/bsp_layout.h"

namespace kel::bsp {

// A negative lump length becomes a count far above every limit.
std::uint64_t record_count(const LumpEntry& entry, std::uint64_t record_size);

// Reads lumps of an open compiled map. Counts are whole-record quotients (a trailing partial
// record is ignored) and are checked against their limit before anything is read.
class FileReader {
public:
    // False when the file cannot be opened (the caller words that error).
    bool open(const std::string& path);
    // Reads the 124-byte header; the version is left to the caller.
    bool read_header(std::string& error);
    const Header& header() const { return m_header; }

    bool seek(std::int64_t offset, const char* what, std::string& error);
    bool read_exact(void* out, std::uint64_t size, std::uint64_t count, const char* what, std::string& error);

    // Into an array with room for limit records.
    template <class T>
    bool read_lump(int lump, const char* what, std::uint64_t limit, T* out, std::uint64_t& count,
                   std::string& error) {
        std::uint64_t n = 0;
        if (!count_lump(lump, what, sizeof(T), limit, n, error)) return false;
        if (!read_exact(out, sizeof(T), n, what, error)) return false;
        count = n;
        return true;
    }
    template <class T>
    bool read_lump(int lump, const char* what, std::uint64_t limit, std::vector<T>& out, std::string& error) {
        std::uint64_t n = 0;
        if (!count_lump(lump, what, sizeof(T), limit, n, error)) return false;
        out.resize(n);
        return read_exact(out.data(), sizeof(T), n, what, error);
    }

    // The entity text: 1 to MAX_MAP_ENTSTRING - 1 bytes, into out (room for MAX_MAP_ENTSTRING).
    bool read_entities(char* out, std::uint64_t& length, std::string& error);
    // The texture lump's count and offsets (out has room for MAX_MAP_TEXTURES); count 0 for an
    // empty lump.
    bool read_texture_offsets(std::int32_t* out, std::uint64_t& count, std::string& error);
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
    bool count_lump(int lump, const char* what, std::uint64_t record_size, std::uint64_t limit,
                    std::uint64_t& count, std::string& error);

    std::unique_ptr<std::FILE, FileCloser> m_file;
    Header m_header{};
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
};

// Checks every index between those lumps, and that model 0 (the world) exists.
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
    std::vector<std::uint16_t> marksurfaces;
    std::vector<Edge> edges;
    std::vector<std::int32_t> surfedges;
    std::vector<Model> models;
};

// Checks the engine's limits; false with a message naming the first lump over its limit.
bool check_limits(const BspData& bsp, std::string& error);

// Writes beside the target and renames, so a failed write never leaves half a map.
bool write_bsp(const std::string& path, const BspData& bsp, std::string& error);

// Reads a version-29 map with every check the engine applies; error starts with the path.
bool read_bsp(const std::string& path, BspData& bsp, std::string& error);

// Name of a texture record ("" for an absent one).
std::string texture_name(const std::vector<std::uint8_t>& record);

}  // namespace kel::bsp
