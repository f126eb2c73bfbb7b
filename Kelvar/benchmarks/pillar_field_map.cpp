/*
 * Builds a compiled map in memory and writes it: each grid cell adds eight corner vertices and
 * five quads (four lit sides and a lit top), and one unlit floor quad spans the whole field. Every
 * face gets its own plane and four edges of its own; one solid leaf and one world model holding
 * all faces complete the lumps. The archive is then copied beside the file as start.wad, the name
 * the entities' wad key gives. 245 per side gives 245² × 5 + 1 = 300,126 faces.
 */
#include "pillar_field_map.h"

#include <array>
#include <cstring>
#include <filesystem>

#include "kel/formats/bsp_file.h"

namespace kel::bench {
namespace {

constexpr float kPitch = 64.0f;
// Pillars are 32 wide on a 64 grid, which leaves 32-unit gaps between them.
constexpr float kWidth = 32.0f;

std::vector<std::uint8_t> texture_record(const char* name) {
    // The record holds only the zeroed header and no pixels; the copy leaves the last name byte
    // zero, so the name stays terminated.
    std::vector<std::uint8_t> record(sizeof(bsp::MipTexture), 0);
    bsp::MipTexture header{};
    std::strncpy(header.name, name, sizeof(header.name) - 1);
    header.width = header.height = 64;
    std::memcpy(record.data(), &header, sizeof(header));
    return record;
}

struct Builder {
    bsp::BspData& b;

    std::uint32_t vertex(float x, float y, float z) {
        b.vertices.push_back({x, y, z});
        return std::uint32_t(b.vertices.size() - 1);
    }

    // A face through the corners (outward winding), with a lightmap of the grid its texture
    // axes give it when `lit`.
    void face(const std::array<std::uint32_t, 4>& corners, std::int32_t texinfo, std::int32_t samples, bool lit) {
        const bsp::Vertex& a = b.vertices[corners[0]];
        const bsp::Vertex& c = b.vertices[corners[2]];
        bsp::Plane plane{};
        // Corners 0 and 2 are diagonal, so the coordinate they share names the plane: for the -y
        // side, v0 and v5 share y0, which gives a +y normal at distance y0.
        const int axis = a.x == c.x ? 0 : a.y == c.y ? 1 : 2;
        plane.normal[axis] = 1.0f;
        plane.distance = axis == 0 ? a.x : axis == 1 ? a.y : a.z;
        plane.type = axis;
        b.planes.push_back(plane);

        bsp::Face f{};
        f.plane = std::int32_t(b.planes.size() - 1);
        f.first_edge = std::int32_t(b.surfedges.size());
        f.edge_count = 4;
        f.texinfo = texinfo;
        f.styles[0] = 0;
        f.styles[1] = f.styles[2] = f.styles[3] = 255;
        f.light_offset = -1;
        if (lit) {
            f.light_offset = std::int32_t(b.lighting.size());
            // The bytes 64 + (i*37) % 128 stay within 64..191: 64, 101, 138, and so on.
            for (std::int32_t i = 0; i < samples; ++i) b.lighting.push_back(std::uint8_t(64 + (i * 37) % 128));
        }
        for (int i = 0; i < 4; ++i) {
            // Edges are never shared between faces; each quad adds four, and surfedges refer to
            // them with positive indices.
            b.edges.push_back({{corners[std::size_t(i)], corners[std::size_t((i + 1) % 4)]}});
            b.surfedges.push_back(std::int32_t(b.edges.size() - 1));
        }
        b.faces.push_back(f);
    }
};

}  // namespace

std::size_t write_pillar_field_map(const std::string& path, int side, const std::string& archive_source) {
    bsp::BspData b;
    b.layout = bsp::Layout::Bsp2;
    b.entities = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"start.wad\"\n}\n"
                 "{\n\"classname\" \"info_player_start\"\n\"origin\" \"-32 -32 24\"\n}\n";
    b.textures = {texture_record("wall_brick"), texture_record("floor_tile")};
    // s along x or y and t down the side, 16 units per sample: 3 x 5 samples on a side, 3 x 3 on top.
    b.texinfo = {{{1, 0, 0}, 0, {0, 0, -1}, 0, 0, 0},
                 {{0, 1, 0}, 0, {0, 0, -1}, 0, 0, 0},
                 {{1, 0, 0}, 0, {0, -1, 0}, 0, 1, 0}};
    // This dummy edge 0 makes every face edge get index 1 or more.
    b.edges.push_back({{0, 0}});
    Builder build{b};
    const float height = 64.0f;
    for (int gy = 0; gy < side; ++gy) {
        for (int gx = 0; gx < side; ++gx) {
            const float x0 = float(gx) * kPitch, y0 = float(gy) * kPitch, x1 = x0 + kWidth, y1 = y0 + kWidth;
            std::array<std::uint32_t, 8> v{};
            for (int k = 0; k < 8; ++k)
                v[std::size_t(k)] = build.vertex(k & 1 ? x1 : x0, k & 2 ? y1 : y0, k & 4 ? height : 0.0f);
            build.face({v[0], v[1], v[5], v[4]}, 0, 15, true);  // -y side
            build.face({v[3], v[2], v[6], v[7]}, 0, 15, true);  // +y side
            build.face({v[2], v[0], v[4], v[6]}, 1, 15, true);  // -x side
            build.face({v[1], v[3], v[7], v[5]}, 1, 15, true);  // +x side
            build.face({v[4], v[5], v[7], v[6]}, 2, 9, true);   // top
        }
    }
    // The floor runs from -64 to side × 64 (15680 for 245) on both axes, past the last pillar's
    // far side at 15648.
    const float extent = float(side) * kPitch;
    const std::array<std::uint32_t, 4> floor = {build.vertex(-64, -64, 0), build.vertex(-64, extent, 0),
                                                build.vertex(extent, extent, 0), build.vertex(extent, -64, 0)};
    build.face(floor, 2, 0, false);

    bsp::Leaf solid{};
    solid.contents = bsp::CONTENTS_SOLID;
    solid.vis_offset = -1;
    b.leaves.push_back(solid);
    bsp::Model world{};
    world.mins[0] = world.mins[1] = -64.0f;
    world.maxs[0] = world.maxs[1] = extent;
    world.maxs[2] = height;
    // The model's unset fields stay zero-initialised, mins[2] among them.
    world.face_count = std::int32_t(b.faces.size());
    b.models.push_back(world);

    std::string error;
    if (!bsp::write_bsp(path, b, error)) return 0;
    std::error_code ec;
    const std::filesystem::path archive = std::filesystem::path(path).parent_path() / "start.wad";
    std::filesystem::copy_file(archive_source, archive, std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? 0 : b.faces.size();
}

}  // namespace kel::bench
