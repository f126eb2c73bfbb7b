/*
 * Test helpers that build inputs for the map tools, run the tools as child processes and read
 * facts back out of compiled maps. write_wad builds a WAD2 archive in memory; stage_fixture and
 * compile_and_light_text put one beside a map in a fresh temporary folder, and run_tool spawns the
 * qbsp and light binaries on it before read_bsp loads the result. The query helpers then work on
 * that BspData: world_face_at finds the world face under a point for light_at and styles_at, while
 * contents_at and hull_contents walk the drawing tree and a clip tree.
 */
#include "support/mapc_test_support.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "lighting.h"
#include "support/bsp_writer.h"
#include "support/test_paths.h"

// Passed to posix_spawn so each child inherits this process's environment.
extern char** environ;

namespace mapc::test {

// The 12-byte header is reserved as zeros and filled last, since the directory offset is only
// known once every texture's 40-byte record and pixel levels are in place; the directory of
// 32-byte entries follows the last texture.
void write_wad(const std::filesystem::path& path, const std::vector<TextureSpec>& textures) {
    std::vector<std::uint8_t> data(12, 0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;  // offset, size
    for (const TextureSpec& t : textures) {
        const std::uint32_t offset = static_cast<std::uint32_t>(data.size());
        std::uint8_t header[40] = {};
        // At most 15 bytes are copied, so the 16-byte name field always keeps a terminating zero.
        std::memcpy(header, t.name.c_str(), std::min<size_t>(t.name.size(), 15));
        const std::uint32_t w = static_cast<std::uint32_t>(t.width), h = static_cast<std::uint32_t>(t.height);
        std::memcpy(header + 16, &w, 4);
        std::memcpy(header + 20, &h, 4);
        // Level offsets are relative to the record, and next ends as the record's size: a 64x32
        // texture gets offsets 40, 2088, 2600, 2728 and a size of 2760.
        std::uint32_t next = 40;
        for (int level = 0; level < 4; ++level) {
            std::memcpy(header + 24 + 4 * level, &next, 4);
            next += (w >> level) * (h >> level);
        }
        data.insert(data.end(), header, header + 40);
        // Pixels vary with index and level, so every level's bytes differ.
        for (int level = 0; level < 4; ++level)
            for (std::uint32_t i = 0; i < (w >> level) * (h >> level); ++i)
                data.push_back(static_cast<std::uint8_t>((i * 7 + static_cast<std::uint32_t>(level)) & 0xff));
        entries.emplace_back(offset, next);
    }
    const std::uint32_t dir = static_cast<std::uint32_t>(data.size());
    for (size_t i = 0; i < textures.size(); ++i) {
        // Each entry holds the record's offset, the same size in both size fields, the type byte
        // at 12 and the name at 16, truncated like the record's.
        std::uint8_t e[32] = {};
        std::memcpy(e, &entries[i].first, 4);
        std::memcpy(e + 4, &entries[i].second, 4);
        std::memcpy(e + 8, &entries[i].second, 4);
        e[12] = 0x44;
        std::memcpy(e + 16, textures[i].name.c_str(), std::min<size_t>(textures[i].name.size(), 15));
        data.insert(data.end(), e, e + 32);
    }
    std::memcpy(data.data(), "WAD2", 4);
    const std::uint32_t count = static_cast<std::uint32_t>(textures.size());
    std::memcpy(data.data() + 4, &count, 4);
    std::memcpy(data.data() + 8, &dir, 4);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                 static_cast<std::streamsize>(data.size()));
}

// Built once on first call and shared by every caller; callers that add textures work on a copy.
const std::vector<TextureSpec>& fixture_textures() {
    static const std::vector<TextureSpec> textures = {
        {"wall", 64, 64}, {"floor", 64, 32}, {"ceiling", 32, 32}, {"door", 64, 128},
        {"clip", 16, 16}, {"trigger", 16, 16}, {"*water", 64, 64},
    };
    return textures;
}

// Each call gets its own temporary folder, so copy_file never finds an existing target; it throws
// if the fixture map is missing.
std::filesystem::path stage_fixture(const std::string& name) {
    const std::filesystem::path dir = kel::test::make_temp_dir("mapc_" + name);
    std::filesystem::copy_file(std::filesystem::path(MAPC_FIXTURE_DIR) / (name + ".map"), dir / (name + ".map"));
    write_wad(dir / "fixture.wad", fixture_textures());
    return dir / (name + ".map");
}

// stdout and stderr share one pipe, so their output interleaves in the order the child writes it.
// argv[0] is used as a path with no search.
int run_tool(const std::vector<std::string>& args, std::string& output) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or read would never see end of file; draining before
    // waitpid keeps a chatty child from blocking on a full pipe.
    close(pipe_fds[1]);
    output.clear();
    char buf[4096];
    ssize_t n;
    while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0) output.append(buf, static_cast<size_t>(n));
    close(pipe_fds[0]);
    // When spawning failed the read loop ends at once, since no writer is left.
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal reports -1, like a failed spawn.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs qbsp only, never light. Failures are recorded with EXPECT, so this still returns whatever
// read_bsp filled in.
BspData compile_fixture(const std::string& name, std::filesystem::path* bsp_path) {
    const std::filesystem::path map = stage_fixture(name);
    std::filesystem::path bsp = map;
    bsp.replace_extension(".bsp");
    std::string output;
    const int status = run_tool({MAPC_QBSP_PATH, "-noverbose", map.string(), bsp.string()}, output);
    EXPECT_EQ(status, 0) << output;
    BspData data;
    std::string error;
    EXPECT_TRUE(read_bsp(bsp.string(), data, error)) << error;
    if (bsp_path) *bsp_path = bsp;
    return data;
}

// Light is given only the .bsp, which is then read back, so its results are expected in that same
// file; it must run after qbsp.
BspData compile_and_light_text(const std::string& name, const std::string& map_text,
                               const std::vector<TextureSpec>& extra_textures) {
    const std::filesystem::path dir = kel::test::make_temp_dir("mapc_" + name);
    std::vector<TextureSpec> textures = fixture_textures();
    textures.insert(textures.end(), extra_textures.begin(), extra_textures.end());
    write_wad(dir / "fixture.wad", textures);
    const std::filesystem::path map = dir / (name + ".map"), bsp = dir / (name + ".bsp");
    std::ofstream(map) << map_text;
    std::string output;
    EXPECT_EQ(run_tool({MAPC_QBSP_PATH, "-noverbose", map.string(), bsp.string()}, output), 0) << output;
    EXPECT_EQ(run_tool({MAPC_LIGHT_PATH, "-noverbose", bsp.string()}, output), 0) << output;
    BspData data;
    std::string error;
    EXPECT_TRUE(read_bsp(bsp.string(), data, error)) << error;
    return data;
}

namespace {

// Accepts p when it lies on the inner side of every edge, with a 0.01 slack. The winding must be
// clockwise seen from the side n points to: for (0,0),(0,1),(1,1),(1,0) with n = +z, the point
// (0.5,0.5) gives -0.5 on every edge.
bool polygon_contains(const Winding& w, Vec3 n, Vec3 p) {
    for (size_t i = 0; i < w.size(); ++i) {
        const Vec3 edge = w[(i + 1) % w.size()] - w[i];
        if (dot(cross(edge, p - w[i]), n) > 0.01) return false;
    }
    return true;
}

// The world face holding a point, facing along `normal`; -1 (and a test failure) when none does.
long world_face_at(const BspData& bsp, Vec3 p, Vec3 normal) {
    for (size_t f = 0; f < static_cast<size_t>(bsp.models[0].face_count); ++f) {
        const Vec3 n = face_normal(bsp, f);
        if (dot(n, normal) < 0.99) continue;
        const Winding w = face_polygon(bsp, f);
        // The point must lie on the face's plane within 0.01 before the edge test; the first
        // matching face wins.
        if (std::abs(dot(p - w[0], n)) > 0.01 || !polygon_contains(w, n, p)) continue;
        return static_cast<long>(f);
    }
    ADD_FAILURE() << "no face at " << p.x << " " << p.y << " " << p.z;
    return -1;
}

}  // namespace

// The point is projected into texture space with the face's texinfo, then turned into a sample by
// rounding its distance from the grid's mins in steps of 16: s = 40 with mins 0 gives 2.5, which
// lround makes column 3. Slot blocks of g.bytes() follow light_offset, each stored row by row.
int light_at(const BspData& bsp, Vec3 p, Vec3 normal, int slot) {
    const long f = world_face_at(bsp, p, normal);
    if (f < 0) return -1;
    const auto& face = bsp.faces[static_cast<size_t>(f)];
    if (face.light_offset < 0 || face.styles[slot] == 255) return -1;
    const LightmapGrid g = lightmap_grid(bsp, static_cast<size_t>(f));
    const auto& ti = bsp.texinfo[face.texinfo];
    const double s = p.x * ti.s[0] + p.y * ti.s[1] + p.z * ti.s[2] + ti.s_offset;
    const double t = p.x * ti.t[0] + p.y * ti.t[1] + p.z * ti.t[2] + ti.t_offset;
    const int i = static_cast<int>(std::lround((s - g.mins[0]) / 16));
    const int j = static_cast<int>(std::lround((t - g.mins[1]) / 16));
    return bsp.lighting[static_cast<size_t>(face.light_offset) + static_cast<size_t>(slot) * g.bytes() +
                        static_cast<size_t>(j * g.size[0] + i)];
}

std::vector<int> styles_at(const BspData& bsp, Vec3 p, Vec3 normal) {
    const long f = world_face_at(bsp, p, normal);
    if (f < 0) return {};
    const auto& styles = bsp.faces[static_cast<size_t>(f)].styles;
    return {styles[0], styles[1], styles[2], styles[3]};
}

// Points on a plane go to the front child. A negative ref names a leaf as -1 - index, so -1 is
// leaf 0 and -2 is leaf 1.
std::int32_t contents_at(const BspData& bsp, Vec3 p) {
    int ref = bsp.models[0].head_nodes[0];
    while (ref >= 0) {
        const auto& node = bsp.nodes[static_cast<size_t>(ref)];
        const auto& pl = bsp.planes[static_cast<size_t>(node.plane)];
        const double d = dot(p, Vec3{pl.normal[0], pl.normal[1], pl.normal[2]}) - pl.distance;
        ref = node.children[d >= 0 ? 0 : 1];
    }
    return bsp.leaves[static_cast<size_t>(-1 - ref)].contents;
}

// In a clip tree a negative child is the contents value itself, so it is returned as it stands;
// the step cap ends a cyclic tree, returning a node index instead.
std::int32_t hull_contents(const BspData& bsp, int hull, Vec3 p) {
    int ref = bsp.models[0].head_nodes[hull];
    for (int steps = 0; ref >= 0 && steps < 100000; ++steps) {
        const auto& node = bsp.clipnodes[static_cast<size_t>(ref)];
        const auto& pl = bsp.planes[static_cast<size_t>(node.plane)];
        const double d = dot(p, Vec3{pl.normal[0], pl.normal[1], pl.normal[2]}) - pl.distance;
        ref = node.children[d >= 0 ? 0 : 1];
    }
    return ref;
}

void write_engine_palette(const std::filesystem::path& game_dir) {
    std::filesystem::create_directories(game_dir / "assets/maps");
    kel::test::WadWriter start;
    // 768 bytes: 256 colours of three channels, all mid grey.
    start.add_palette("palette", std::vector<std::uint8_t>(768, 128));
    start.write((game_dir / "assets/maps/start.wad").string());
}

Winding face_polygon(const BspData& bsp, size_t face) {
    const auto& f = bsp.faces[face];
    Winding w;
    for (int i = 0; i < f.edge_count; ++i) {
        // A surface edge's sign picks the direction: +5 starts at edge 5's v[0], -5 at its v[1].
        const std::int32_t e = bsp.surfedges[static_cast<size_t>(f.first_edge + i)];
        const auto& edge = bsp.edges[static_cast<size_t>(std::abs(e))];
        const auto& v = bsp.vertices[edge.v[e >= 0 ? 0 : 1]];
        w.push_back({v.x, v.y, v.z});
    }
    return w;
}

Vec3 face_normal(const BspData& bsp, size_t face) {
    const auto& p = bsp.planes[bsp.faces[face].plane];
    const Vec3 n{p.normal[0], p.normal[1], p.normal[2]};
    return bsp.faces[face].side ? -n : n;
}

std::string face_texture(const BspData& bsp, size_t face) {
    return texture_name(bsp.textures[bsp.texinfo[bsp.faces[face].texinfo].texture]);
}

// Each side is a plane through three points, and their order sets which way it faces; the x0 and
// x1 lines swap the last two points so opposite sides face opposite ways. Offsets and rotation are
// 0, scales 1.
std::string box_brush(double x0, double y0, double z0, double x1, double y1, double z1, const char* texture) {
    char buf[1024];
    std::snprintf(buf, sizeof buf,
                  "{\n"
                  "( %g 0 0 ) ( %g 1 0 ) ( %g 0 1 ) %s 0 0 0 1 1\n"
                  "( %g 0 0 ) ( %g 0 1 ) ( %g 1 0 ) %s 0 0 0 1 1\n"
                  "( 0 %g 0 ) ( 0 %g 1 ) ( 1 %g 0 ) %s 0 0 0 1 1\n"
                  "( 0 %g 0 ) ( 1 %g 0 ) ( 0 %g 1 ) %s 0 0 0 1 1\n"
                  "( 0 0 %g ) ( 1 0 %g ) ( 0 1 %g ) %s 0 0 0 1 1\n"
                  "( 0 0 %g ) ( 0 1 %g ) ( 1 0 %g ) %s 0 0 0 1 1\n"
                  "}\n",
                  x0, x0, x0, texture, x1, x1, x1, texture, y0, y0, y0, texture, y1, y1, y1, texture, z0, z0, z0,
                  texture, z1, z1, z1, texture);
    return buf;
}

}  // namespace mapc::test
