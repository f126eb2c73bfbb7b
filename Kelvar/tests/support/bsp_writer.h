#pragma once
// Writes compiled maps and texture archives byte by byte, with knobs to damage
// them, so tests (and the map tools' tests) can build exactly the file they need.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "kel/formats/bsp_records.h"

namespace kel::test {

// Records are held wide and written in `layout` (narrowed for version 29).
struct BspWriter {
    bsp::Layout layout = bsp::Layout::V29;
    std::string entities = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"test.wad\"\n}\n";
    std::vector<bsp::Plane> planes;
    // Texture lump: one header per slot; std::nullopt writes offset -1.
    std::vector<std::optional<bsp::MipTexture>> textures;
    std::vector<bsp::Vertex> vertices;
    std::vector<std::uint8_t> visibility;
    std::vector<bsp::Node> nodes;
    std::vector<bsp::TexInfo> texinfo;
    std::vector<bsp::Face> faces;
    std::vector<std::uint8_t> lighting;
    std::vector<bsp::Leaf> leaves;
    std::vector<bsp::MarkSurface> mark_surfaces;
    std::vector<bsp::Edge> edges;
    std::vector<std::int32_t> surface_edges;
    std::vector<bsp::Model> models;

    // Damage: replace a lump's bytes, or its directory offset / length after layout.
    std::array<std::optional<std::vector<std::uint8_t>>, bsp::LUMP_COUNT> raw_lump;
    std::array<std::optional<std::int32_t>, bsp::LUMP_COUNT> offset_override;
    std::array<std::optional<std::int32_t>, bsp::LUMP_COUNT> length_override;
    std::optional<std::size_t> truncate_to;  // cut the file after this many bytes
    std::optional<std::int32_t> version_override;  // the header's first four bytes

    BspWriter();  // an edge 0 placeholder, one plane of each type, one texture "wall" 64 x 64

    static bsp::MipTexture texture(const std::string& name, std::uint32_t width, std::uint32_t height);
    std::int32_t add_texinfo(glm::vec3 s, float s_offset, glm::vec3 t, float t_offset, std::uint32_t texture);
    // A face through the corners in order (new vertices, edges and surface edges,
    // the edges walked forwards). Returns its index.
    std::int32_t add_face(const std::vector<glm::vec3>& corners, std::int32_t texinfo_index,
                          std::uint16_t plane, std::int32_t light_offset = -1);
    // A model over faces [first, first + count) with the given box.
    void add_model(std::int32_t first_face, std::int32_t face_count, glm::vec3 mins, glm::vec3 maxs,
                   glm::vec3 origin = glm::vec3(0.0f));

    std::vector<std::uint8_t> bytes() const;
    void write(const std::filesystem::path& path) const;
};

struct WadWriter {
    struct Entry {
        std::uint8_t kind = 0x44;
        std::string name;
        std::vector<std::uint8_t> data;
        std::optional<std::int32_t> offset_override;
    };
    char magic[4] = {'W', 'A', 'D', '2'};
    std::vector<Entry> entries;
    std::optional<std::int32_t> count_override;
    std::optional<std::int32_t> directory_offset_override;

    void add_palette(const std::string& name, const std::vector<std::uint8_t>& rgb);  // 768 bytes
    // A mip texture with level 0 as given (width * height indices) and empty smaller levels.
    void add_texture(const std::string& name, std::uint32_t width, std::uint32_t height,
                     const std::vector<std::uint8_t>& indices);
    // A texture header claiming a size, with no texel data behind it.
    void add_texture_header_only(const std::string& name, std::uint32_t width, std::uint32_t height);

    std::vector<std::uint8_t> bytes() const;
    void write(const std::filesystem::path& path) const;
};

// 256 colours where index i is (i, 255 - i, i / 2).
std::vector<std::uint8_t> ramp_palette();

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Changes the working directory for the lifetime of the object.
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::filesystem::path& dir);
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::filesystem::path m_previous;
};

}  // namespace kel::test
