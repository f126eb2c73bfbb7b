// qbsp's rules for what designers write: lean trees (split plane choice, detail last, large nodes
// halved), missing textures as warnings, broken brushes refused with their line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "bsp_tree.h"
#include "csg.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"
#include "map_compiler.h"
#include "map_source.h"
#include "support/bsp_writer.h"
#include "support/log_capture.h"
#include "support/mapc_test_support.h"
#include "support/test_paths.h"

namespace mapc {
namespace {

namespace fs = std::filesystem;
using test::hull_contents;

std::string box(double x0, double y0, double z0, double x1, double y1, double z1, const char* tex = "wall") {
    return test::box_brush(x0, y0, z0, x1, y1, z1, tex);
}

// A sealed room 0..x 0..y 0..z (walls 16 thick) around `inside`, with a player start.
std::string room(double x, double y, double z, const std::string& inside, const char* wad_key = "\"wad\" \"fixture.wad\"\n",
                 const char* start = "32 32 24") {
    std::string text = "{\n\"classname\" \"worldspawn\"\n";
    text += wad_key;
    text += box(-16, -16, -16, x + 16, y + 16, 0, "floor");
    text += box(-16, -16, z, x + 16, y + 16, z + 16, "ceiling");
    text += box(-16, -16, 0, 0, y + 16, z);
    text += box(x, -16, 0, x + 16, y + 16, z);
    text += box(0, -16, 0, x, 0, z);
    text += box(0, y, 0, x, y + 16, z);
    text += inside + "}\n";
    text += std::string("{\n\"classname\" \"info_player_start\"\n\"origin\" \"") + start + "\"\n}\n";
    return text;
}

struct Compiled {
    bool ok = false;
    BspData bsp;
    CompileStats stats;
    std::string error;
    fs::path dir, bsp_path;
};

Compiled compile(const std::string& text, bool with_wad = true) {
    Compiled c;
    c.dir = kel::test::make_temp_dir("mapc_rules");
    if (with_wad) test::write_wad(c.dir / "fixture.wad", test::fixture_textures());
    const fs::path map = c.dir / "rules.map";
    std::ofstream(map) << text;
    c.ok = compile_map_text(text, map.string(), c.bsp, c.stats, c.error);
    if (c.ok) {
        c.bsp_path = c.dir / "rules.bsp";
        EXPECT_TRUE(write_bsp(c.bsp_path.string(), c.bsp, c.error)) << c.error;
    }
    return c;
}

bool has_warning(const CompileStats& stats, const std::string& text) {
    for (const std::string& w : stats.warnings)
        if (w.find(text) != std::string::npos) return true;
    return false;
}

std::string warnings_of(const CompileStats& stats) {
    std::string all;
    for (const std::string& w : stats.warnings) all += w + "\n";
    return all;
}

// Loads a compiled map with the engine (which reads assets/maps/start.wad for its palette).
struct EngineLoad {
    bool ok = false;
    size_t errors = 0;
    std::vector<bool> textures_found;
};

EngineLoad load_in_engine(const fs::path& bsp_path) {
    EngineLoad result;
    kel::test::ScopedWorkingDirectory cwd(bsp_path.parent_path());
    fs::create_directories("assets/maps");
    kel::test::WadWriter start;
    start.add_palette("palette", std::vector<std::uint8_t>(768, 128));
    start.write("assets/maps/start.wad");
    kel::test::LogCapture log;
    kel::ResourceManager manager;
    const kel::ResourceHandle h = manager.load(bsp_path.string(), kel::ResourceType::Bsp);
    result.ok = h.is_valid();
    if (result.ok) {
        const kel::BspResource& map = *manager.get<kel::BspResource>(h);
        for (std::uint64_t t = 0; t < map.m_num_textures; ++t) result.textures_found.push_back(map.m_texture_handles[t].is_valid());
    }
    result.errors = static_cast<size_t>(log.count(2, ""));
    return result;
}

// ---- missing textures --------------------------------------------------------------------------

TEST(QbspTextures, ATextureFoundInNoArchiveIsAWarningNamingIt) {
    const Compiled c = compile(room(256, 256, 128, box(64, 64, 0, 96, 96, 64, "no_such_tex")));
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_TRUE(has_warning(c.stats, "texture \"no_such_tex\" was found in no wad archive")) << warnings_of(c.stats);
    // Named once, however many faces use it.
    size_t mentions = 0;
    for (const std::string& w : c.stats.warnings) mentions += w.find("no_such_tex") != std::string::npos;
    EXPECT_EQ(mentions, 1u);
    // Written by name, with a size and no pixels; the other textures keep theirs.
    bool named = false;
    for (const auto& record : c.bsp.textures) {
        ASSERT_GE(record.size(), 40u);
        if (std::string(reinterpret_cast<const char*>(record.data())) != "no_such_tex") {
            EXPECT_GT(record.size(), 40u);
            continue;
        }
        named = true;
        EXPECT_EQ(record.size(), 40u);
        std::uint32_t size[2];
        std::memcpy(size, record.data() + 16, 8);
        EXPECT_EQ(size[0], 64u);
        EXPECT_EQ(size[1], 64u);
    }
    EXPECT_TRUE(named);
    // The engine loads the map and has no texture for those faces: it draws its missing-texture
    // pattern for them (see the renderer's test of that pattern).
    const EngineLoad load = load_in_engine(c.bsp_path);
    ASSERT_TRUE(load.ok);
    size_t missing = 0;
    for (bool found : load.textures_found) missing += !found;
    EXPECT_EQ(missing, 1u);
}

TEST(QbspTextures, AMapWithoutAWadKeyCompilesWithEveryTextureMissing) {
    const Compiled c = compile(room(256, 256, 128, "", ""), false);
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_TRUE(has_warning(c.stats, "worldspawn has no \"wad\" key")) << warnings_of(c.stats);
    for (const char* name : {"\"floor\"", "\"ceiling\"", "\"wall\""})
        EXPECT_TRUE(has_warning(c.stats, std::string("texture ") + name)) << warnings_of(c.stats);
    const EngineLoad load = load_in_engine(c.bsp_path);
    ASSERT_TRUE(load.ok) << "the engine refuses a map without a wad key: qbsp writes an empty one";
    ASSERT_FALSE(load.textures_found.empty());
    for (bool found : load.textures_found) EXPECT_FALSE(found);
}

// ---- broken brushes ----------------------------------------------------------------------------

TEST(QbspBrushes, ASideWithThreePointsOnALineIsRefusedNamingItsLine) {
    std::string bad = box(64, 64, 0, 128, 128, 64);
    // The fifth side line of the brush (z = 0): its three points on one line.
    const size_t at = bad.find("( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 )");
    ASSERT_NE(at, std::string::npos);
    bad.replace(at, 29, "( 0 0 0 ) ( 1 0 0 ) ( 2 0 0 )");
    const std::string text = room(256, 256, 128, bad);
    // The room's brushes take lines 4..51; the bad brush opens at line 52, its side is line 57.
    const Compiled c = compile(text);
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_TRUE(has_warning(c.stats, "rules.map:52:")) << warnings_of(c.stats);
    EXPECT_TRUE(has_warning(c.stats, "three points lie on one line (line 57)")) << warnings_of(c.stats);
    EXPECT_EQ(c.stats.brushes, 6u);
    // Nothing stretched: the world stays within the room.
    for (int k = 0; k < 3; ++k) EXPECT_LE(c.bsp.models[0].maxs[k], 300.0f);
}

TEST(QbspBrushes, ABrushWithAMissingSideIsRefusedNotStretchedToTheWorldsEdge) {
    std::string open = box(64, 64, 0, 128, 128, 64);
    const size_t at = open.find("( 0 0 64 )");  // drop the top side
    open.erase(at, open.find('\n', at) - at + 1);
    const Compiled c = compile(room(256, 256, 128, open));
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_TRUE(has_warning(c.stats, "rules.map:52:")) << warnings_of(c.stats);
    EXPECT_TRUE(has_warning(c.stats, "is open")) << warnings_of(c.stats);
    EXPECT_TRUE(has_warning(c.stats, "(a side is missing)")) << warnings_of(c.stats);
    EXPECT_EQ(c.stats.brushes, 6u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_LE(c.bsp.models[0].maxs[k], 300.0f);
        EXPECT_GE(c.bsp.models[0].mins[k], -300.0f);
    }
    for (const auto& v : c.bsp.vertices) EXPECT_LT(std::fabs(v.z), 1000.0f);
}

TEST(QbspBrushes, ABrushBeyondTheWorldsBoundsIsRefused) {
    const Compiled c = compile(room(256, 256, 128, box(40000, 0, 0, 40064, 64, 64)));
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_TRUE(has_warning(c.stats, "rules.map:52:")) << warnings_of(c.stats);
    EXPECT_TRUE(has_warning(c.stats, "reaches beyond the world's bounds")) << warnings_of(c.stats);
    EXPECT_EQ(c.stats.brushes, 6u);
}

TEST(QbspBrushes, AMapWhoseEntitiesAreAllInsideSolidSaysSo) {
    // The player start inside the floor brush.
    const Compiled c = compile(room(256, 256, 128, "", "\"wad\" \"fixture.wad\"\n", "32 32 -8"));
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_TRUE(has_warning(c.stats, "every entity (1) lies inside solid brushes")) << warnings_of(c.stats);
    // With the start in the room, no such warning.
    const Compiled fine = compile(room(256, 256, 128, ""));
    ASSERT_TRUE(fine.ok) << fine.error;
    EXPECT_FALSE(has_warning(fine.stats, "inside solid")) << warnings_of(fine.stats);
}

// ---- clip hulls ----------------------------------------------------------------------------------


TEST(QbspClipHulls, HullsOneAndTwoAreTheSolidsGrownByThePlayerAndLargeMonsterBoxes) {
    // Room 0..512 x 0..512 x 0..256 with a clip brush (drawn nowhere, blocks movement) in it.
    const Compiled c = compile(room(512, 512, 256, box(256, 256, 0, 288, 288, 64, "clip")));
    ASSERT_TRUE(c.ok) << c.error;
    const std::int32_t solid = kel::bsp::CONTENTS_SOLID, empty = kel::bsp::CONTENTS_EMPTY;
    for (const auto& n : c.bsp.clipnodes) {
        ASSERT_LT(static_cast<size_t>(n.plane), c.bsp.planes.size());
        for (const std::int32_t child : n.children) {
            if (child >= 0) {
                ASSERT_LT(static_cast<size_t>(child), c.bsp.clipnodes.size());
            }
        }
    }
    EXPECT_EQ(c.bsp.models[0].head_nodes[3], 0);
    // Player box (-16 -16 -24 .. 16 16 32): its origin stays 24 above the floor, 16 from walls,
    // 32 below the ceiling.
    EXPECT_EQ(hull_contents(c.bsp, 1, {100, 100, 20}), solid);
    EXPECT_EQ(hull_contents(c.bsp, 1, {100, 100, 28}), empty);
    EXPECT_EQ(hull_contents(c.bsp, 1, {10, 100, 60}), solid);
    EXPECT_EQ(hull_contents(c.bsp, 1, {20, 100, 60}), empty);
    EXPECT_EQ(hull_contents(c.bsp, 1, {100, 500, 60}), solid);
    EXPECT_EQ(hull_contents(c.bsp, 1, {100, 490, 60}), empty);
    EXPECT_EQ(hull_contents(c.bsp, 1, {100, 100, 230}), solid);
    EXPECT_EQ(hull_contents(c.bsp, 1, {100, 100, 220}), empty);
    // Large box (-32 -32 -24 .. 32 32 64).
    EXPECT_EQ(hull_contents(c.bsp, 2, {20, 100, 60}), solid);
    EXPECT_EQ(hull_contents(c.bsp, 2, {40, 100, 60}), empty);
    EXPECT_EQ(hull_contents(c.bsp, 2, {100, 100, 20}), solid);
    EXPECT_EQ(hull_contents(c.bsp, 2, {100, 100, 28}), empty);
    EXPECT_EQ(hull_contents(c.bsp, 2, {100, 100, 200}), solid);
    EXPECT_EQ(hull_contents(c.bsp, 2, {100, 100, 180}), empty);
    // The clip brush (256..288 square, 64 high) blocks both boxes, grown by each.
    EXPECT_EQ(hull_contents(c.bsp, 1, {244, 272, 40}), solid);
    EXPECT_EQ(hull_contents(c.bsp, 1, {236, 272, 40}), empty);
    EXPECT_EQ(hull_contents(c.bsp, 2, {228, 272, 40}), solid);
    EXPECT_EQ(hull_contents(c.bsp, 2, {220, 272, 40}), empty);
    EXPECT_EQ(hull_contents(c.bsp, 1, {272, 272, 84}), solid);  // standing on it: origin 24 above
    EXPECT_EQ(hull_contents(c.bsp, 1, {272, 272, 92}), empty);
    // The void outside the sealed room is solid in every hull.
    EXPECT_EQ(hull_contents(c.bsp, 1, {-200, 100, 60}), solid);
    EXPECT_EQ(hull_contents(c.bsp, 2, {100, 900, 60}), solid);
}

// A public source compiled by our qbsp (without its archives, in a scratch folder) and the
// standard tools' build of it.
void compile_beside_reference(const fs::path& real, const fs::path& reference, const std::string& name, BspData& ours,
                              BspData& theirs) {
    std::ifstream in(real / (name + ".map"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const fs::path dir = kel::test::make_temp_dir("mapc_public");
    CompileStats stats;
    std::string error;
    ASSERT_TRUE(compile_map_text(text.str(), (dir / (name + ".map")).string(), ours, stats, error)) << error;
    ASSERT_TRUE(read_bsp((reference / (name + ".bsp")).string(), theirs, error)) << error;
}

TEST(QbspClipHulls, PublicSourcesGetTheStandardToolsHulls) {
    KEL_REQUIRE_REAL_DATA(real);
    const fs::path reference = real.parent_path() / "reference";
    if (!fs::exists(reference)) GTEST_SKIP() << "shared/testdata/reference not found";
    for (const char* name : {"lqdm2_a6", "lq_greenwood"}) {
        SCOPED_TRACE(name);
        BspData ours, theirs;
        ASSERT_NO_FATAL_FAILURE(compile_beside_reference(real, reference, name, ours, theirs));
        // Points spread over the world's box: where either hull is open, both agree (the
        // standard tools also bevel slanted edges, which moves a few points near slopes).
        const auto& m = theirs.models[0];
        std::uint32_t seed = 12345;
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1u << 24);
        };
        for (int hull = 1; hull <= 2; ++hull) {
            size_t open = 0, agree = 0;
            for (int i = 0; i < 100000; ++i) {
                Vec3 p;
                for (int k = 0; k < 3; ++k) p[k] = m.mins[k] + (m.maxs[k] - m.mins[k]) * next();
                const bool a = hull_contents(ours, hull, p) != kel::bsp::CONTENTS_SOLID;
                const bool b = hull_contents(theirs, hull, p) != kel::bsp::CONTENTS_SOLID;
                if (!a && !b) continue;
                ++open;
                agree += a == b;
            }
            ASSERT_GT(open, 1000u);
            EXPECT_GE(double(agree) / double(open), 0.999) << "hull " << hull << ": " << agree << " of " << open;
        }
    }
}

// ---- trees ---------------------------------------------------------------------------------------

struct BuiltTree {
    PlaneSet planes;
    std::vector<Brush> brushes;
    Tree tree;
};

// The world of a map text as the compiler builds it, before the outside fill.
void build_world_tree(const std::string& text, BuiltTree& out) {
    MapSource source;
    std::string error;
    ASSERT_TRUE(parse_map_source(text, "tree.map", source, error)) << error;
    Bounds bounds;
    for (const MapEntity& e : source.entities) {
        if (e.number != 0 && !is_world_group_class(e.classname())) continue;
        for (const MapBrush& mb : e.brushes) {
            Brush b;
            ASSERT_TRUE(build_brush(mb, out.planes, b, error)) << error;
            b.detail = e.classname().rfind("func_detail", 0) == 0;
            bounds.add(b.bounds);
            out.brushes.push_back(std::move(b));
        }
    }
    out.tree = build_tree(csg_faces(out.brushes, out.planes), out.brushes, out.planes, bounds);
}

// Whether any face of a (non-detail / detail) brush lies on the plane.
bool plane_of_kind(const BuiltTree& t, const TreeNode& node, bool detail) {
    for (const FaceFragment& f : node.faces)
        if (t.brushes[static_cast<size_t>(f.brush)].detail == detail) return true;
    return false;
}

void expect_no_structural_below(const BuiltTree& t, int ref) {
    if (ref < 0) return;
    const TreeNode& node = t.tree.nodes[static_cast<size_t>(ref)];
    EXPECT_FALSE(plane_of_kind(t, node, false)) << "a structural plane below a detail split";
    for (int c : node.children) expect_no_structural_below(t, c);
}

void check_detail_last(const BuiltTree& t, int ref, size_t& detail_splits) {
    if (ref < 0) return;
    const TreeNode& node = t.tree.nodes[static_cast<size_t>(ref)];
    if (!node.faces.empty() && !plane_of_kind(t, node, false)) {
        ++detail_splits;
        for (int c : node.children) expect_no_structural_below(t, c);
        return;
    }
    for (int c : node.children) check_detail_last(t, c, detail_splits);
}

TEST(QbspTree, DetailBrushesSplitOnlyAfterEveryStructuralFace) {
    // A room with structural pillars and, between them, a cluster of detail boxes whose planes
    // would otherwise be good splitters (many faces on few planes).
    std::string inside;
    for (int i = 0; i < 4; ++i) inside += box(64 + 128 * i, 64, 0, 96 + 128 * i, 96, 128);
    inside += "}\n{\n\"classname\" \"func_detail\"\n";
    for (int i = 0; i < 6; ++i) inside += box(40 + 80 * i, 200, 0, 72 + 80 * i, 232, 24 + 8 * i, "floor");
    const std::string text = [&] {
        std::string t = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"fixture.wad\"\n";
        t += box(-16, -16, -16, 528, 336, 0, "floor") + box(-16, -16, 128, 528, 336, 144, "ceiling");
        t += box(-16, -16, 0, 0, 336, 128) + box(512, -16, 0, 528, 336, 128);
        t += box(0, -16, 0, 512, 0, 128) + box(0, 320, 0, 512, 336, 128);
        return t + inside + "}\n";
    }();
    BuiltTree t;
    ASSERT_NO_FATAL_FAILURE(build_world_tree(text, t));
    size_t detail_splits = 0;
    check_detail_last(t, t.tree.root, detail_splits);
    EXPECT_GT(detail_splits, 0u);
}

TEST(QbspTree, ALargeNodeIsHalvedOnTheAxialPlaneThatBalancesItsVolume) {
    // A hall 8192 long with small boxes along it and, near one end, a column of boxes whose
    // sides share two planes: the root splits the hall near the middle rather than on the
    // shared planes near the end.
    std::string inside;
    for (int i = 0; i < 8; ++i) inside += box(1024 + 896 * i, 64, 0, 1056 + 896 * i, 96, 32);
    for (int j = 0; j < 6; ++j) inside += box(512, 16 + 40 * j, 0, 544, 48 + 40 * j, 96);
    BuiltTree t;
    ASSERT_NO_FATAL_FAILURE(build_world_tree(room(8192, 256, 128, inside), t));
    ASSERT_GE(t.tree.root, 0);
    const Plane& p = t.planes[t.tree.nodes[static_cast<size_t>(t.tree.root)].plane];
    EXPECT_EQ(p.normal.x, 1.0);
    EXPECT_GT(p.dist, 8192 * 0.35);
    EXPECT_LT(p.dist, 8192 * 0.65);
}

TEST(QbspTree, APlaneManyFacesLieOnIsChosenBeforeOnesThatCutFaces) {
    // A row of boxes whose fronts share the plane y = 64: the row's plane splits nothing, each
    // box's side planes would cut the long floor and ceiling pieces in the row's slab.
    std::string inside;
    for (int i = 0; i < 8; ++i) inside += box(32 + 56 * i, 64, 0, 64 + 56 * i, 96, 64);
    BuiltTree t;
    ASSERT_NO_FATAL_FAILURE(build_world_tree(room(512, 256, 128, inside), t));
    const int y64 = t.planes.find_or_add({{0, 1, 0}, 64}) & ~1;
    // Every node on the shared plane has no box side plane (x strictly inside the room) above it.
    size_t row_nodes = 0;
    std::vector<int> path;
    auto walk = [&](auto&& self, int ref) -> void {
        if (ref < 0) return;
        const TreeNode& node = t.tree.nodes[static_cast<size_t>(ref)];
        if (node.plane == y64) {
            ++row_nodes;
            for (int above : path) {
                const Plane& p = t.planes[t.tree.nodes[static_cast<size_t>(above)].plane];
                EXPECT_FALSE(p.normal.x == 1.0 && p.dist > 0 && p.dist < 512) << "split at x = " << p.dist << " first";
            }
        }
        path.push_back(ref);
        for (int c : node.children) self(self, c);
        path.pop_back();
    };
    walk(walk, t.tree.root);
    EXPECT_EQ(row_nodes, 1u) << "the row's plane splits once, above the boxes' sides";
}

// A hall with a grid of pillars between one floor and one ceiling brush.
std::string pillar_grid(int per_side) {
    constexpr int kPillar = 32, kGap = 64, kHeight = 128;
    const int extent = per_side * (kPillar + kGap) + kGap;
    std::string inside;
    for (int i = 0; i < per_side; ++i)
        for (int j = 0; j < per_side; ++j) {
            const int x = kGap + i * (kPillar + kGap), y = kGap + j * (kPillar + kGap);
            inside += box(x, y, 0, x + kPillar, y + kPillar, kHeight);
        }
    return room(extent, extent, kHeight, inside);
}

TEST(QbspTree, AGridOf4900PillarsCompilesWithinTheEnginesLimitsAndLoads) {
    const Compiled c = compile(pillar_grid(70));
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.stats.brushes, 4906u);
    EXPECT_LE(c.bsp.leaves.size(), 8192u);
    std::printf("pillar grid: %zu nodes, %zu leaves, %zu faces\n", c.bsp.nodes.size(), c.bsp.leaves.size(),
                c.bsp.faces.size());
    const EngineLoad load = load_in_engine(c.bsp_path);
    EXPECT_TRUE(load.ok);
    EXPECT_EQ(load.errors, 0u);
}

TEST(QbspTree, PublicSourcesGetFewerNodesAndLeavesThanTheStandardTools) {
    KEL_REQUIRE_REAL_DATA(real);
    const fs::path reference = real.parent_path() / "reference";
    if (!fs::exists(reference)) GTEST_SKIP() << "shared/testdata/reference not found";
    for (const char* name : {"b_bh25", "lqdm2_a6", "lq_greenwood"}) {
        SCOPED_TRACE(name);
        // Textures do not change the tree: compile without the archives.
        BspData ours, theirs;
        ASSERT_NO_FATAL_FAILURE(compile_beside_reference(real, reference, name, ours, theirs));
        std::printf("%s: nodes %zu (standard %zu), leaves %zu (standard %zu)\n", name, ours.nodes.size(),
                    theirs.nodes.size(), ours.leaves.size(), theirs.leaves.size());
        EXPECT_LT(ours.nodes.size(), theirs.nodes.size());
        EXPECT_LT(ours.leaves.size(), theirs.leaves.size());
    }
}

}  // namespace
}  // namespace mapc
