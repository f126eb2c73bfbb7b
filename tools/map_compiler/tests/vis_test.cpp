// Portals written by qbsp and the visibility vis computes from them: known answers on rooms
// joined by corridors, the compressed rows, the portal text, the command line, and on the real
// map sources a check that no clear line of sight is ever hidden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "map_compiler.h"
#include "portal_file.h"
#include "support/mapc_test_support.h"
#include "support/test_paths.h"
#include "vis_flow.h"
#include "vis_lump.h"

namespace mapc {
namespace {

namespace fs = std::filesystem;

// Rooms on a grid of 64-unit cells between a floor at z 0 and a ceiling at z 128: '#' is solid,
// anything else open. Row 0 is the top line (largest y). Room A looks down a straight corridor
// into room B; room C lies at the end of a branch that turns north and then west, so a line from
// A to C would have to turn twice.
const char* const kCorridorRooms[] = {
    "#############",
    "#CC.....#####",
    "#CC####.#####",
    "#######.#####",
    "#AA.......BB#",
    "#AA#######BB#",
    "#############",
};
// A hall of pillars: many leaves, and lines between them that pillars block or let through.
const char* const kPillarHall[] = {
    "###########",
    "#.........#",
    "#.#..#..#.#",
    "#.........#",
    "#..#..#...#",
    "#.........#",
    "#.#..#..#.#",
    "#.........#",
    "###########",
};
constexpr double kCell = 64;

std::string grid_map_text(const char* const* rows, size_t count) {
    std::string text = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"fixture.wad\"\n";
    const double width = kCell * static_cast<double>(std::strlen(rows[0]));
    const double depth = kCell * static_cast<double>(count);
    text += test::box_brush(0, 0, -16, width, depth, 0);
    text += test::box_brush(0, 0, 128, width, depth, 144);
    for (size_t r = 0; r < count; ++r) {
        const double y = kCell * static_cast<double>(count - 1 - r);
        for (size_t c = 0; rows[r][c] != '\0'; ++c) {
            if (rows[r][c] != '#') continue;
            const double x = kCell * static_cast<double>(c);
            text += test::box_brush(x, y, 0, x + kCell, y + kCell, 128);
        }
    }
    text += "}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"96 96 24\"\n}\n";
    return text;
}

// Centre of a grid cell, at eye height.
Vec3 cell_centre(size_t row, size_t column, size_t rows) {
    return {kCell * (static_cast<double>(column) + 0.5), kCell * (static_cast<double>(rows - 1 - row) + 0.5), 48};
}

int leaf_at(const BspData& bsp, Vec3 p) {
    int node = bsp.models[0].head_nodes[0];
    while (node >= 0) {
        const bsp::Node& n = bsp.nodes[static_cast<size_t>(node)];
        const bsp::Plane& plane = bsp.planes[static_cast<size_t>(n.plane)];
        const double d = plane.normal[0] * p.x + plane.normal[1] * p.y + plane.normal[2] * p.z - plane.distance;
        node = n.children[d >= 0 ? 0 : 1];
    }
    return -node - 1;
}

bool blocks_sight(std::int32_t contents) { return contents == bsp::CONTENTS_SOLID || contents == bsp::CONTENTS_SKY; }

// True when the segment crosses no solid or sky leaf of the world's drawing tree.
bool line_is_clear(const BspData& bsp, int node, Vec3 a, Vec3 b) {
    while (node >= 0) {
        const bsp::Node& n = bsp.nodes[static_cast<size_t>(node)];
        const bsp::Plane& plane = bsp.planes[static_cast<size_t>(n.plane)];
        const Vec3 normal{plane.normal[0], plane.normal[1], plane.normal[2]};
        const double da = dot(normal, a) - plane.distance, db = dot(normal, b) - plane.distance;
        if (da >= 0 && db >= 0) { node = n.children[0]; continue; }
        if (da < 0 && db < 0) { node = n.children[1]; continue; }
        const Vec3 mid = a + (b - a) * (da / (da - db));
        const int near = da >= 0 ? 0 : 1;
        return line_is_clear(bsp, n.children[near], a, mid) && line_is_clear(bsp, n.children[1 - near], mid, b);
    }
    return !blocks_sight(bsp.leaves[static_cast<size_t>(-node - 1)].contents);
}

// Whether the map's visibility lets leaf `from` see leaf `to` (file leaf numbers).
bool pvs_sees(const BspData& bsp, int from, int to) {
    const std::int32_t offset = bsp.leaves[static_cast<size_t>(from)].vis_offset;
    if (offset < 0) return true;
    std::vector<std::uint8_t> row;
    const size_t bytes = static_cast<size_t>(bsp.models[0].visible_leaves + 7) / 8;
    EXPECT_TRUE(decompress_vis_row(bsp.visibility, static_cast<size_t>(offset), bytes, row));
    return row.size() == bytes && ((row[static_cast<size_t>(to - 1) >> 3] >> ((to - 1) & 7)) & 1);
}

// Compiles map text in memory and adds visibility in the given mode.
BspData compile_with_vis(const std::string& text, VisMode mode, const std::string& name = "rooms.map") {
    BspData bsp;
    CompileStats stats;
    std::string error;
    EXPECT_TRUE(compile_map_text(text, name, bsp, stats, error)) << error;
    EXPECT_TRUE(stats.has_portals) << name << " leaks";
    VisOptions options;
    options.mode = mode;
    EXPECT_TRUE(store_visibility(bsp, compute_visibility(stats.portals, options), error)) << error;
    return bsp;
}

TEST(Visibility, CorridorRoomsSeeWhatAStraightLineReaches) {
    const size_t rows = std::size(kCorridorRooms);
    const std::string text = grid_map_text(kCorridorRooms, rows);
    struct Case { VisMode mode; bool c_hidden; };
    // The fast mode may keep C (it only drops what lies behind a portal's plane), never B.
    for (const Case& c : {Case{VisMode::Full, true}, Case{VisMode::Fast, false}}) {
        SCOPED_TRACE(c.mode == VisMode::Full ? "full" : "fast");
        const BspData bsp = compile_with_vis(text, c.mode);
        ASSERT_FALSE(bsp.visibility.empty());
        // A's and C's cells in the rooms' lower rows, beside no corridor, so that their leaves hold
        // none of it; B's cell opens onto the corridor from A.
        const int a = leaf_at(bsp, cell_centre(5, 1, rows));
        const int b = leaf_at(bsp, cell_centre(4, 10, rows));
        const int corner = leaf_at(bsp, cell_centre(4, 7, rows));
        const int c_room = leaf_at(bsp, cell_centre(2, 1, rows));
        const int past_second_turn = leaf_at(bsp, cell_centre(1, 4, rows));
        for (int leaf : {a, b, corner, c_room, past_second_turn})
            ASSERT_GT(leaf, 0) << "an open cell lies in the solid leaf";
        EXPECT_TRUE(pvs_sees(bsp, a, a));
        EXPECT_TRUE(pvs_sees(bsp, a, b)) << "the next room down the corridor";
        EXPECT_TRUE(pvs_sees(bsp, b, a));
        EXPECT_TRUE(pvs_sees(bsp, a, corner)) << "the first turn is in sight";
        if (c.c_hidden) {
            EXPECT_FALSE(pvs_sees(bsp, a, c_room)) << "the room round two corners";
            EXPECT_FALSE(pvs_sees(bsp, c_room, a));
            EXPECT_FALSE(pvs_sees(bsp, a, past_second_turn));
        }
    }
}

// Points spread over every open cell: wherever a clear line joins two of them, the full mode's
// rows must let their leaves see each other.
TEST(Visibility, ClearLinesBetweenCellsAreNeverHidden) {
    struct Layout { const char* name; const char* const* rows; size_t count; };
    for (const Layout& layout : {Layout{"corridors", kCorridorRooms, std::size(kCorridorRooms)},
                                 Layout{"pillars", kPillarHall, std::size(kPillarHall)}}) {
        SCOPED_TRACE(layout.name);
        const BspData bsp = compile_with_vis(grid_map_text(layout.rows, layout.count), VisMode::Full);
        std::vector<Vec3> points;
        for (size_t r = 0; r < layout.count; ++r)
            for (size_t c = 0; layout.rows[r][c] != '\0'; ++c) {
                if (layout.rows[r][c] == '#') continue;
                for (double dx : {-24.0, 0.0, 24.0})
                    for (double dz : {-40.0, 0.0, 70.0})
                        points.push_back(cell_centre(r, c, layout.count) + Vec3{dx, dx * 0.5, dz});
            }
        int clear_pairs = 0, hidden = 0;
        for (const Vec3& p : points)
            for (const Vec3& q : points) {
                if (!line_is_clear(bsp, bsp.models[0].head_nodes[0], p, q)) continue;
                ++clear_pairs;
                if (pvs_sees(bsp, leaf_at(bsp, p), leaf_at(bsp, q)) || ++hidden > 5) continue;
                ADD_FAILURE() << "(" << p.x << " " << p.y << " " << p.z << ") -> (" << q.x << " " << q.y << " " << q.z
                              << ")";
            }
        EXPECT_GT(clear_pairs, 0);
        EXPECT_EQ(hidden, 0);
    }
}

// A budget cuts the flow short by taking more leaves as seen, never fewer: rows with a tiny
// budget hold the rows of the unbounded flow, and lie within the flood's.
TEST(Visibility, ABudgetOnlyWidensTheRows) {
    BspData bsp;
    CompileStats stats;
    std::string error;
    ASSERT_TRUE(compile_map_text(grid_map_text(kPillarHall, std::size(kPillarHall)), "hall.map", bsp, stats, error))
        << error;
    VisOptions exact, cut;
    exact.flow_budget = 0;
    cut.flow_budget = 1;
    const VisRows full = compute_visibility(stats.portals, exact);
    const VisRows budgeted = compute_visibility(stats.portals, cut);
    ASSERT_EQ(full.bits.size(), budgeted.bits.size());
    for (size_t w = 0; w < full.bits.size(); ++w) EXPECT_EQ(full.bits[w] & ~budgeted.bits[w], 0u) << "word " << w;
    EXPECT_GT(budgeted.visible_pairs(), full.visible_pairs()) << "a budget of one step should cut some flow short";
    VisOptions fast;
    fast.mode = VisMode::Fast;
    const VisRows flood = compute_visibility(stats.portals, fast);
    for (size_t w = 0; w < full.bits.size(); ++w) EXPECT_EQ(budgeted.bits[w] & ~flood.bits[w], 0u) << "word " << w;
    // A chain cut short still leaves out leaves whose portals lie outside the lines it bounds.
    VisOptions two_steps;
    two_steps.flow_budget = 2;
    const VisRows short_flow = compute_visibility(stats.portals, two_steps);
    for (size_t w = 0; w < full.bits.size(); ++w) EXPECT_EQ(full.bits[w] & ~short_flow.bits[w], 0u) << "word " << w;
    EXPECT_LT(short_flow.visible_pairs(), flood.visible_pairs());
}

TEST(Visibility, RowsSurviveCompression) {
    const std::vector<std::vector<std::uint8_t>> rows = {
        {},
        {0},
        {1, 2, 3},
        {0, 0, 0, 5},
        {5, 0, 0, 0},
        std::vector<std::uint8_t>(600, 0),               // runs longer than one count byte holds
        [] { std::vector<std::uint8_t> r(300, 0); r[255] = 9; r[299] = 1; return r; }(),
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size());
        const std::vector<std::uint8_t> packed = compress_vis_row(row);
        std::vector<std::uint8_t> lump(packed.size() + 2, 7);  // the row need not start the lump
        std::copy(packed.begin(), packed.end(), lump.begin() + 2);
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(decompress_vis_row(lump, 2, row.size(), back));
        EXPECT_EQ(back, row);
    }
    EXPECT_EQ(compress_vis_row({0, 0, 0, 5}), (std::vector<std::uint8_t>{0, 3, 5}));
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(decompress_vis_row({0}, 0, 4, out)) << "a zero without its count";
    EXPECT_FALSE(decompress_vis_row({1, 2}, 0, 4, out)) << "a row cut short";
}

TEST(Visibility, LeafCountMismatchLeavesTheMapAlone) {
    const size_t rows = std::size(kCorridorRooms);
    BspData bsp;
    CompileStats stats;
    std::string error;
    ASSERT_TRUE(compile_map_text(grid_map_text(kCorridorRooms, rows), "rooms.map", bsp, stats, error)) << error;
    PortalFile other = stats.portals;
    other.leaf_count += 1;
    EXPECT_FALSE(store_visibility(bsp, compute_visibility(other), error));
    EXPECT_NE(error.find("different compiles"), std::string::npos) << error;
    EXPECT_TRUE(bsp.visibility.empty());
    for (const bsp::Leaf& leaf : bsp.leaves) EXPECT_EQ(leaf.vis_offset, -1);
}

TEST(PortalText, RoundTripsAndNamesTheBrokenLine) {
    PortalFile file;
    file.leaf_count = 3;
    file.portals.push_back({{0, 1}, {{0, 0, 0}, {0, 64, 0}, {0, 64, 64}, {0, 0, 64}}});
    file.portals.push_back({{1, 2}, {{64, 0.5, 0}, {64, 0.5, 64}, {64, 64, 32.25}}});
    PortalFile back;
    std::string error;
    ASSERT_TRUE(parse_portal_text(portal_text(file), back, error)) << error;
    ASSERT_EQ(back.leaf_count, 3);
    ASSERT_EQ(back.portals.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.portals[i].leaves[0], file.portals[i].leaves[0]);
        EXPECT_EQ(back.portals[i].leaves[1], file.portals[i].leaves[1]);
        ASSERT_EQ(back.portals[i].winding.size(), file.portals[i].winding.size());
        for (size_t k = 0; k < back.portals[i].winding.size(); ++k)
            EXPECT_LT(length(back.portals[i].winding[k] - file.portals[i].winding[k]), 1e-6);
    }

    struct Bad { const char* text; const char* message; };
    const Bad cases[] = {
        {"", "line 1: not a PRT1"},
        {"PRT2\n1\n0\n", "line 1: not a PRT1"},
        {"PRT1\nmany\n0\n", "line 2: expected the number of leaves"},
        {"PRT1\n2\n-1\n", "line 3: expected the number of portals"},
        {"PRT1\n2\n2\n3 0 1 (0 0 0) (0 1 0) (0 1 1)\n", "line 5: the file ends after 1 of 2"},
        {"PRT1\n2\n1\n3 0 2 (0 0 0) (0 1 0) (0 1 1)\n", "line 4: leaf number missing or outside 0..1"},
        {"PRT1\n2\n1\n2 0 1 (0 0 0) (0 1 0)\n", "line 4: expected a point count"},
        {"PRT1\n2\n1\n3 0 1 (0 0 0) (0 1 0) (0 1 1\n", "line 4: point 3 is not closed"},
        {"PRT1\n2\n1\n3 0 1 (0 0 0) (0 1 0)\n", "line 4: expected point 3 of 3"},
        {"PRT1\n2\n1\n3 0 1 (0 0 0) (0 nan 0) (0 1 1)\n", "line 4: bad coordinate in point 2"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(parse_portal_text(c.text, back, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Each portal joins two open leaves on either side of its plane, facing the first.
TEST(PortalText, QbspPortalsFaceTheirFirstLeaf) {
    const size_t rows = std::size(kCorridorRooms);
    BspData bsp;
    CompileStats stats;
    std::string error;
    ASSERT_TRUE(compile_map_text(grid_map_text(kCorridorRooms, rows), "rooms.map", bsp, stats, error)) << error;
    ASSERT_TRUE(stats.has_portals);
    EXPECT_EQ(stats.portals.leaf_count, bsp.models[0].visible_leaves);
    ASSERT_FALSE(stats.portals.portals.empty());
    for (const LeafPortal& p : stats.portals.portals) {
        const Plane plane = winding_plane(p.winding);
        const Vec3 centre = winding_center(p.winding);
        EXPECT_EQ(leaf_at(bsp, centre + plane.normal * 1.0), p.leaves[0] + 1);
        EXPECT_EQ(leaf_at(bsp, centre - plane.normal * 1.0), p.leaves[1] + 1);
    }
}

class VisCli : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = kel::test::make_temp_dir("vis_cli");
        test::write_wad(m_dir / "fixture.wad", test::fixture_textures());
        std::ofstream(m_dir / "rooms.map") << grid_map_text(kCorridorRooms, std::size(kCorridorRooms));
        std::string output;
        ASSERT_EQ(test::run_tool({MAPC_QBSP_PATH, "-noverbose", path("rooms.map"), path("rooms.bsp")}, output), 0)
            << output;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string path(const char* name) const { return (m_dir / name).string(); }
    std::string bytes(const char* name) const {
        std::ifstream in(m_dir / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path m_dir;
};

TEST_F(VisCli, BothModesWriteVisibilityQuietly) {
    ASSERT_TRUE(fs::exists(m_dir / "rooms.prt")) << "qbsp writes the portal file beside the map";
    for (const char* mode : {"-fast", "-full"}) {
        SCOPED_TRACE(mode);
        std::string output;
        std::vector<std::string> args = {MAPC_VIS_PATH, "-noverbose", path("rooms.bsp")};
        if (std::string(mode) == "-fast") args.insert(args.begin() + 1, mode);
        ASSERT_EQ(test::run_tool(args, output), 0) << output;
        EXPECT_EQ(output, "");
        BspData bsp;
        std::string error;
        ASSERT_TRUE(read_bsp(path("rooms.bsp"), bsp, error)) << error;
        EXPECT_FALSE(bsp.visibility.empty());
        for (int leaf = 1; leaf <= bsp.models[0].visible_leaves; ++leaf)
            EXPECT_GE(bsp.leaves[static_cast<size_t>(leaf)].vis_offset, 0) << leaf;
    }
}

TEST_F(VisCli, BadInputIsAnErrorAndTheMapIsKept) {
    const std::string compiled = bytes("rooms.bsp");
    struct Case { const char* what; std::string portal_text; const char* expected; };
    const Case cases[] = {
        {"leaf count of another compile", "PRT1\n1\n0\n", "different compiles"},
        // Rows for this many leaves would take terabytes: refused before any work.
        {"leaf count far too large", "PRT1\n16000000\n0\n", "different compiles"},
        {"damaged portal file", "PRT1\n3\n1\n3 0 1 (0 0 0)\n", "rooms.prt: line 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(m_dir / "rooms.prt", std::ios::trunc) << c.portal_text;
        std::string output;
        EXPECT_EQ(test::run_tool({MAPC_VIS_PATH, path("rooms.bsp")}, output), 1);
        EXPECT_NE(output.find(c.expected), std::string::npos) << output;
        EXPECT_EQ(bytes("rooms.bsp"), compiled);
    }
    std::string output;
    EXPECT_EQ(test::run_tool({MAPC_VIS_PATH, path("missing.bsp")}, output), 1);
    EXPECT_NE(output.find("missing.bsp"), std::string::npos) << output;
    EXPECT_EQ(test::run_tool({MAPC_VIS_PATH}, output), 2);
    EXPECT_NE(output.find("usage: vis"), std::string::npos) << output;
}

// A map that leaks gets no portal file; vis says so and leaves the map without visibility.
TEST_F(VisCli, LeakingMapHasNoPortalsAndNoVisibility) {
    fs::copy_file(fs::path(MAPC_FIXTURE_DIR) / "leaky_room.map", m_dir / "leaky.map");
    std::ofstream(m_dir / "leaky.prt") << "PRT1\n1\n0\n";  // left over from an earlier compile
    std::string output;
    ASSERT_EQ(test::run_tool({MAPC_QBSP_PATH, "-noverbose", path("leaky.map"), path("leaky.bsp")}, output), 0) << output;
    EXPECT_FALSE(fs::exists(m_dir / "leaky.prt"));
    EXPECT_EQ(test::run_tool({MAPC_VIS_PATH, path("leaky.bsp")}, output), 0) << output;
    EXPECT_NE(output.find("no portal file"), std::string::npos) << output;
    BspData bsp;
    std::string error;
    ASSERT_TRUE(read_bsp(path("leaky.bsp"), bsp, error)) << error;
    EXPECT_TRUE(bsp.visibility.empty());
}

// On the public sources compiled by our qbsp: sample thousands of pairs of open points; where a
// straight line joins them through open leaves, the visibility must let each leaf see the other.
TEST(VisibilityOnRealSources, NoClearLineOfSightIsHidden) {
    KEL_REQUIRE_REAL_DATA(real);
    for (const char* name : {"b_bh25.map", "lqdm2_a6.map", "lq_greenwood.map"}) {
        SCOPED_TRACE(name);
        std::ifstream in(real / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const BspData bsp = compile_with_vis(text.str(), VisMode::Full, (real / name).string());
        ASSERT_FALSE(bsp.visibility.empty());
        const bsp::Model& world = bsp.models[0];
        std::mt19937 random(1234);
        std::vector<Vec3> points;
        for (int tries = 0; tries < 200000 && points.size() < 2000; ++tries) {
            Vec3 p;
            for (int k = 0; k < 3; ++k)
                p[k] = std::uniform_real_distribution<double>(world.mins[k], world.maxs[k])(random);
            const int leaf = leaf_at(bsp, p);
            if (leaf > 0 && !blocks_sight(bsp.leaves[static_cast<size_t>(leaf)].contents)) points.push_back(p);
        }
        ASSERT_GT(points.size(), 500u);
        int clear = 0, hidden = 0;
        for (size_t i = 0; i + 1 < points.size(); i += 2) {
            for (size_t j = i + 1; j < points.size(); j += 37) {
                const Vec3 p = points[i], q = points[j];
                if (!line_is_clear(bsp, world.head_nodes[0], p, q)) continue;
                ++clear;
                if (pvs_sees(bsp, leaf_at(bsp, p), leaf_at(bsp, q))) continue;
                if (++hidden <= 5)
                    ADD_FAILURE() << "clear line hidden: (" << p.x << " " << p.y << " " << p.z << ") -> (" << q.x << " "
                                  << q.y << " " << q.z << ")";
            }
        }
        std::printf("[ vis ] %s: %d clear lines checked, %d hidden\n", name, clear, hidden);
        EXPECT_GT(clear, 1000);
        EXPECT_EQ(hidden, 0);
    }
}

}  // namespace
}  // namespace mapc
