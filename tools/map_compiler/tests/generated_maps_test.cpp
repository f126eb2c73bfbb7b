// The generated benchmark maps: the command line, the pillar field's layout, and mazes that are
// connected, sealed, compile, and keep doors, crates and entities out of each other's way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "genmap_options.h"
#include "kel/resources/resource_manager.h"
#include "map_compiler.h"
#include "map_text.h"
#include "maze_map.h"
#include "pillar_grid.h"
#include "support/log_capture.h"
#include "support/mapc_test_support.h"
#include "support/test_paths.h"
#include "support/bsp_writer.h"

namespace genmap {
namespace {

namespace fs = std::filesystem;

// Boxes overlap only if their open intervals intersect on all three axes; boxes that merely touch,
// with a.x2 == b.x1, do not count.
bool overlaps(const Box& a, const Box& b) {
    return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2 && a.z1 < b.z2 && b.z1 < a.z2;
}

// The test is strict, so a point lying on a face of the box is outside.
bool contains_point(const Box& b, int x, int y, int z) {
    return x > b.x1 && x < b.x2 && y > b.y1 && y < b.y2 && z > b.z1 && z < b.z2;
}

std::optional<GenmapOptions> parse(std::vector<const char*> args, std::string& error) {
    // The program name is placed first because the parser receives argc/argv as main would.
    args.insert(args.begin(), "mapc_genmap");
    return parse_genmap_options(static_cast<int>(args.size()), args.data(), error);
}

// ---- command line ------------------------------------------------------------------------------

TEST(GenmapOptions, ParsesEachKindOfMapWithItsOptions) {
    std::string error;
    // An output path followed by a bare count means a crate hall with that many brushes.
    auto hall = parse({"out.map", "1200"}, error);
    ASSERT_TRUE(hall) << error;
    EXPECT_EQ(hall->kind, MapKind::CrateHall);
    EXPECT_EQ(hall->brushes, 1200);

    auto pillars = parse({"out.map", "pillars", "400", "--pitch", "64", "--heights", "64,96,128,160", "--ceiling",
                          "384", "--seed", "7"},
                         error);
    ASSERT_TRUE(pillars) << error;
    EXPECT_EQ(pillars->kind, MapKind::Pillars);
    EXPECT_EQ(pillars->pillars.count, 400);
    EXPECT_EQ(pillars->pillars.pitch, 64);
    EXPECT_EQ(pillars->pillars.heights, (std::vector<int>{64, 96, 128, 160}));
    EXPECT_EQ(pillars->pillars.ceiling, 384);
    EXPECT_EQ(pillars->pillars.seed, 7u);

    // A "k" suffix multiplies by 1000 ("300k" gives 300000), and a plain number is taken as is
    // ("2500" gives 2500).
    for (const auto& [size, faces] : std::vector<std::pair<const char*, int>>{
             {"1k", 1000}, {"10k", 10000}, {"100k", 100000}, {"300k", 300000}, {"2500", 2500}}) {
        auto maze = parse({"out.map", "maze", "--size", size}, error);
        ASSERT_TRUE(maze) << size << ": " << error;
        EXPECT_EQ(maze->kind, MapKind::Maze);
        EXPECT_EQ(maze->maze.faces, faces) << size;
    }
}

TEST(GenmapOptions, RefusesBadCommandLinesNamingTheFault) {
    struct Case {
        std::vector<const char*> args;
        const char* message;
    };
    // Each command line must be refused, and the error text must contain the quoted message.
    const std::vector<Case> cases = {
        {{}, "no output map"},
        {{"out.map", "pillars", "--pitch"}, "--pitch needs a value"},
        {{"out.map", "pillars", "--pitch", "sixty"}, "bad value for --pitch"},
        {{"out.map", "pillars", "--heights", "64,,96"}, "bad value for --heights"},
        {{"out.map", "pillars", "--heights", "64,-96"}, "bad value for --heights"},
        {{"out.map", "pillars", "--heights", ""}, "bad value for --heights"},
        {{"out.map", "pillars", "0"}, "not a count"},
        {{"out.map", "pillars", "--seed", "12x"}, "bad value for --seed"},
        {{"out.map", "maze", "--size", "3m"}, "bad value for --size"},
        {{"out.map", "maze", "--size", "0"}, "bad value for --size"},
        {{"out.map", "maze", "--pitch", "64"}, "unknown option --pitch"},
        {{"out.map", "maze", "500"}, "unexpected argument"},
        {{"out.map", "--size", "1k"}, "unknown option --size"},
        {{"out.map", "-5"}, "unknown option -5"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse(c.args, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
    }
}

// ---- pillar field ------------------------------------------------------------------------------

PillarGridOptions field(int count, int pitch, std::vector<int> heights, int ceiling) {
    // Builds the pillar options from the given values; the seed keeps its default.
    PillarGridOptions options;
    options.count = count;
    options.pitch = pitch;
    options.heights = std::move(heights);
    options.ceiling = ceiling;
    return options;
}

TEST(PillarGrid, PillarsStandApartOnTheFloorWithHeightsFromTheSet) {
    struct Case {
        int count, pitch;
        std::vector<int> heights;
        int ceiling;
    };
    const std::vector<Case> cases = {
        {4900, 64, {64, 96, 128, 160}, 384},
        {1000, 48, {64, 96, 128, 160}, 384},  // 31.6 per row: the last row is short
        {100, 128, {64, 160}, 0},             // ceiling at the tallest pillar
        {1, 33, {5}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pitch " + std::to_string(c.pitch) + ", " + std::to_string(c.count) + " pillars");
        PillarGrid grid;
        std::string error;
        ASSERT_TRUE(plan_pillar_grid(field(c.count, c.pitch, c.heights, c.ceiling), grid, error)) << error;
        // Exactly count pillars are placed, even when the last row is short.
        ASSERT_EQ(grid.pillars.size(), static_cast<size_t>(c.count));
        // A ceiling of 0 means the tallest height: the case {64, 160} with 0 expects 160.
        EXPECT_EQ(grid.ceiling, c.ceiling ? c.ceiling : *std::max_element(c.heights.begin(), c.heights.end()));
        std::set<int> seen;
        for (size_t i = 0; i < grid.pillars.size(); ++i) {
            const Box& p = grid.pillars[i];
            EXPECT_EQ(p.x2 - p.x1, kPillarWidth);
            EXPECT_EQ(p.y2 - p.y1, kPillarWidth);
            EXPECT_EQ(p.z1, 0);
            EXPECT_LE(p.z2, grid.ceiling);
            EXPECT_TRUE(std::count(c.heights.begin(), c.heights.end(), p.z2)) << p.z2;
            seen.insert(p.z2);
            // Every pillar lies strictly inside (0, extent) on x and y, so none of them touches
            // the outer walls.
            EXPECT_GT(p.x1, 0);
            EXPECT_GT(p.y1, 0);
            EXPECT_LT(p.x2, grid.extent);
            EXPECT_LT(p.y2, grid.extent);
            // Neighbours along a row and across rows lie a pitch apart.
            if (i > 0 && grid.pillars[i - 1].x1 == p.x1) {
                // Consecutive pillars sharing x1 sit in one row along y, one pitch apart.
                EXPECT_EQ(p.y1 - grid.pillars[i - 1].y1, c.pitch);
            }
            // With side pillars per row, pillar i and pillar i - side sit in neighbouring rows,
            // one pitch apart in x.
            if (i >= static_cast<size_t>(grid.side)) {
                EXPECT_EQ(p.x1 - grid.pillars[i - static_cast<size_t>(grid.side)].x1, c.pitch);
            }
        }
        // Large fields mix every height of the set.
        if (c.count >= 100) {
            // With 100 or more pillars, each distinct height in the set must appear at least once.
            EXPECT_EQ(seen.size(), std::set<int>(c.heights.begin(), c.heights.end()).size());
        }
    }
}

TEST(PillarGrid, TheSeedAloneChoosesTheHeights) {
    PillarGridOptions options = field(400, 64, {64, 96, 128, 160}, 384);
    // Reruns the plan with only the seed changed, returning the pillar tops in placement order.
    auto heights_for = [&](std::uint64_t seed) {
        options.seed = seed;
        PillarGrid grid;
        std::string error;
        EXPECT_TRUE(plan_pillar_grid(options, grid, error)) << error;
        std::vector<int> out;
        for (const Box& p : grid.pillars) out.push_back(p.z2);
        return out;
    };
    // The same seed must give the same heights, and seeds 3 and 4 must differ.
    EXPECT_EQ(heights_for(3), heights_for(3));
    EXPECT_NE(heights_for(3), heights_for(4));
}

TEST(PillarGrid, RefusesHallsThatCannotBeBuilt) {
    struct Case {
        int count, pitch;
        std::vector<int> heights;
        int ceiling;
        const char* message;
    };
    const std::vector<Case> cases = {
        {100, 32, {64}, 0, "pitch must exceed"},
        {100, 64, {}, 0, "no pillar heights"},
        {100, 64, {64, 400}, 384, "between 1 and the ceiling"},
        {100, 64, {0}, 0, "between 1 and the ceiling"},
        {1'000'000, 128, {64}, 0, "units wide"},
    };
    for (const Case& c : cases) {
        PillarGrid grid;
        std::string error;
        EXPECT_FALSE(plan_pillar_grid(field(c.count, c.pitch, c.heights, c.ceiling), grid, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
    }
}

// ---- maze --------------------------------------------------------------------------------------

Maze plan(int faces, std::uint64_t seed = 1) {
    // Plans a maze aiming at the given face count; a planning failure is recorded and the maze is
    // still returned.
    MazeOptions options;
    options.faces = faces;
    options.seed = seed;
    Maze maze;
    std::string error;
    EXPECT_TRUE(plan_maze(options, maze, error)) << error;
    return maze;
}

TEST(Maze, EveryRoomIsReachableFromTheFirst) {
    for (int faces : {80, 1000, 10000, 300000}) {
        for (std::uint64_t seed : {1u, 2u, 99u}) {
            const Maze maze = plan(faces, seed);
            SCOPED_TRACE(std::to_string(faces) + " faces, seed " + std::to_string(seed));
            ASSERT_GE(maze.rooms.size(), 2u);
            // Each passage is added in both directions, so the search below treats passages as
            // two-way.
            std::vector<std::vector<int>> next(maze.rooms.size());
            for (const MazePassage& p : maze.passages) {
                // Passages join grid neighbours only, east or north of their first room.
                const MazeRoom& a = maze.rooms[static_cast<size_t>(p.from)];
                const MazeRoom& b = maze.rooms[static_cast<size_t>(p.to)];
                // The rooms joined by a passage differ by exactly one column or one row.
                EXPECT_EQ(std::abs(a.column - b.column) + std::abs(a.row - b.row), 1);
                EXPECT_TRUE(b.column > a.column || b.row > a.row);
                next[static_cast<size_t>(p.from)].push_back(p.to);
                next[static_cast<size_t>(p.to)].push_back(p.from);
            }
            std::vector<bool> reached(maze.rooms.size(), false);
            // Depth-first search from room 0, using the vector as a stack; reached marks each room
            // when it is pushed, so no room is pushed twice.
            std::vector<int> todo{0};
            reached[0] = true;
            while (!todo.empty()) {
                const int room = todo.back();
                todo.pop_back();
                for (int n : next[static_cast<size_t>(room)]) {
                    if (reached[static_cast<size_t>(n)]) continue;
                    reached[static_cast<size_t>(n)] = true;
                    todo.push_back(n);
                }
            }
            // Every room must have been reached from room 0.
            EXPECT_EQ(std::count(reached.begin(), reached.end(), true), static_cast<long>(maze.rooms.size()));
            // A maze with loops: more passages than a tree has.
            if (maze.rooms.size() > 100) {
                // A tree over n rooms has n - 1 passages, so any more than that means the maze
                // contains a loop.
                EXPECT_GT(maze.passages.size(), maze.rooms.size() - 1);
            }
        }
    }
}

TEST(Maze, DoorsCratesAndThePlayerKeepOutOfEachOthersWay) {
    for (int faces : {1000, 10000, 100000, 300000}) {
        const Maze maze = plan(faces);
        SCOPED_TRACE(std::to_string(faces) + " faces");
        size_t doors = 0;
        for (const MazePassage& p : maze.passages) {
            if (!p.has_door) continue;
            ++doors;
            const Box& room = maze.rooms[static_cast<size_t>(p.from)].inside;
            // The panel stands inside its room, clear of the way into the corridor.
            EXPECT_TRUE(p.door.x1 >= room.x1 && p.door.x2 <= room.x2 && p.door.y1 >= room.y1 && p.door.y2 <= room.y2);
            // The test takes a passage to room from + 1 as running east, and any other passage as
            // running north.
            const bool east = p.to == p.from + 1;
            // The approach box runs from the room's near wall to the corridor's far end, across
            // the corridor's width, from the floor up to the corridor's top; the door panel must
            // stay out of it.
            const Box approach = east ? Box{room.x1, p.corridor.y1, 0, p.corridor.x2, p.corridor.y2, p.corridor.z2}
                                      : Box{p.corridor.x1, room.y1, 0, p.corridor.x2, p.corridor.y2, p.corridor.z2};
            EXPECT_FALSE(overlaps(p.door, approach));
            for (const Box& crate : maze.rooms[static_cast<size_t>(p.from)].crates) EXPECT_FALSE(overlaps(p.door, crate));
        }
        EXPECT_GT(doors, 0u);
        for (const MazeRoom& room : maze.rooms) {
            for (const Box& crate : room.crates) {
                // Crates stand strictly inside their room and below its ceiling, and none may
                // contain the room's centre 24 units below the ceiling.
                EXPECT_TRUE(crate.x1 > room.inside.x1 && crate.x2 < room.inside.x2 && crate.y1 > room.inside.y1 &&
                            crate.y2 < room.inside.y2 && crate.z2 < room.inside.z2);
                // The light hangs above every crate.
                EXPECT_FALSE(contains_point(crate, (room.inside.x1 + room.inside.x2) / 2,
                                            (room.inside.y1 + room.inside.y2) / 2, room.inside.z2 - 24));
                // The player's box (32 wide, 56 tall) is clear of the first room's crates.
                const Box player{maze.player_x - 16, maze.player_y - 16, maze.player_z - 24, maze.player_x + 16,
                                 maze.player_y + 16, maze.player_z + 32};
                // The player's box spans 16 to either side and -24 to +32 in height around the
                // start point; only the crates of the first room, found by address, are checked
                // against it.
                if (&room == &maze.rooms.front()) {
                    EXPECT_FALSE(overlaps(player, crate));
                }
            }
            // Inside the coordinates a version-29 map's bounds can hold, walls included.
            EXPECT_GT(room.inside.x1 - 16, -32768);
            EXPECT_LT(room.inside.x2 + 16, 32767);
            EXPECT_GT(room.inside.y1 - 16, -32768);
            EXPECT_LT(room.inside.y2 + 16, 32767);
        }
    }
}

TEST(Maze, TheSeedAloneChoosesTheMaze) {
    // The same seed must give identical source text, and seeds 5 and 6 must give different text.
    EXPECT_EQ(maze_source(plan(2000, 5)).text, maze_source(plan(2000, 5)).text);
    EXPECT_NE(maze_source(plan(2000, 5)).text, maze_source(plan(2000, 6)).text);
}

// The leaf holding a point, by walking the compiled map's nodes from the world's head node.
const kel::bsp::Leaf& leaf_at(const mapc::BspData& bsp, double x, double y, double z) {
    // The walk starts at the world's head node; a point with d >= 0 goes to child 0, otherwise to
    // child 1, until a negative index ends it.
    int node = bsp.models.at(0).head_nodes[0];
    while (node >= 0) {
        const kel::bsp::Node& n = bsp.nodes.at(static_cast<size_t>(node));
        const kel::bsp::Plane& p = bsp.planes.at(static_cast<size_t>(n.plane));
        const double d = p.normal[0] * x + p.normal[1] * y + p.normal[2] * z - p.distance;
        node = n.children[d >= 0 ? 0 : 1];
    }
    // A negative index names leaf ~node, so -1 is leaf 0 and -2 is leaf 1.
    return bsp.leaves.at(static_cast<size_t>(~node));
}

// The leaf contents value for open space that the checks below compare against.
constexpr int kContentsEmpty = -1;

struct CompiledMaze {
    Maze maze;
    MazeSource source;
    mapc::BspData bsp;
    mapc::CompileStats stats;
    fs::path bsp_path;
};

// Plans a maze with seed 1, writes the archive and the source into a temporary directory, compiles
// the text in memory and writes the .bsp so that the engine can load it; failures are recorded but
// not fatal.
CompiledMaze compile_maze(int faces) {
    CompiledMaze c;
    c.maze = plan(faces);
    c.source = maze_source(c.maze);
    const fs::path dir = kel::test::make_temp_dir("genmap_maze");
    EXPECT_TRUE(write_texture_archive((dir / kArchiveName).string(), bench_textures()));
    const fs::path map = dir / "maze.map";
    EXPECT_TRUE(write_text(map.string(), c.source.text));
    std::string error;
    EXPECT_TRUE(mapc::compile_map_text(c.source.text, map.string(), c.bsp, c.stats, error)) << error;
    c.bsp_path = dir / "maze.bsp";
    EXPECT_TRUE(mapc::write_bsp(c.bsp_path.string(), c.bsp, error)) << error;
    return c;
}

TEST(Maze, CompilesSealedWithEveryDoorAModelAndEveryEntityInTheOpen) {
    const CompiledMaze c = compile_maze(1000);
    // An empty leak path means the compiler found the map sealed.
    EXPECT_TRUE(c.stats.leak_path.empty()) << "the maze leaks";
    // Every warning is reported as its own failure, so a clean maze compiles without any.
    for (const std::string& warning : c.stats.warnings) ADD_FAILURE() << warning;
    // Each world brush and each door is counted as a brush, and each door adds a model next to the
    // world's.
    EXPECT_EQ(c.stats.brushes, c.source.world_brushes + c.source.doors);
    EXPECT_EQ(c.bsp.models.size(), 1 + c.source.doors);
    // About the wanted number of faces.
    EXPECT_GT(c.bsp.faces.size(), 500u);
    EXPECT_LT(c.bsp.faces.size(), 2000u);

    EXPECT_EQ(leaf_at(c.bsp, c.maze.player_x, c.maze.player_y, c.maze.player_z).contents, kContentsEmpty);
    for (const MazeRoom& room : c.maze.rooms) {
        const Box& r = room.inside;
        // A point 24 units below each room's ceiling, at its centre, must lie in an open leaf.
        EXPECT_EQ(leaf_at(c.bsp, (r.x1 + r.x2) / 2.0, (r.y1 + r.y2) / 2.0, r.z2 - 24).contents, kContentsEmpty);
    }
    // Corridors are open from end to end: the middle and both mouths.
    for (const MazePassage& p : c.maze.passages) {
        const Box& k = p.corridor;
        const double ym = (k.y1 + k.y2) / 2.0, xm = (k.x1 + k.x2) / 2.0;
        const bool east = p.to == p.from + 1;
        // Points at t = -17 and t = 17 lie 17 units beyond the corridor's two ends along its axis,
        // and t = 0.5 picks its middle; all are tested at height 32.
        for (double t : {-17.0, 0.5, 17.0}) {
            const double x = east ? (t < 0 ? k.x1 + t : t > 1 ? k.x2 + t : xm) : xm;
            const double y = east ? ym : (t < 0 ? k.y1 + t : t > 1 ? k.y2 + t : ym);
            EXPECT_EQ(leaf_at(c.bsp, x, y, 32).contents, kContentsEmpty) << x << " " << y;
        }
    }

    // The engine loads the compiled maze (its palette comes from assets/maps/start.wad).
    mapc::test::write_engine_palette(c.bsp_path.parent_path());
    // The engine's relative archive path is resolved from the maze's directory for the rest of
    // this test.
    kel::test::ScopedWorkingDirectory cwd(c.bsp_path.parent_path());
    kel::test::LogCapture log;
    kel::ResourceManager manager;
    EXPECT_TRUE(manager.load(c.bsp_path.string(), kel::ResourceType::Bsp).is_valid());
    EXPECT_EQ(log.count(2, ""), 0);
}

TEST(PillarGrid, CompilesSealed) {
    PillarGrid grid;
    std::string error;
    // A small field of 36 pillars at pitch 48 keeps the compile quick.
    ASSERT_TRUE(plan_pillar_grid(field(36, 48, {64, 96, 128, 160}, 384), grid, error)) << error;
    const fs::path dir = kel::test::make_temp_dir("genmap_pillars");
    ASSERT_TRUE(write_texture_archive((dir / kArchiveName).string(), bench_textures()));
    mapc::BspData bsp;
    mapc::CompileStats stats;
    ASSERT_TRUE(mapc::compile_map_text(pillar_grid_text(grid), (dir / "pillars.map").string(), bsp, stats, error))
        << error;
    EXPECT_TRUE(stats.leak_path.empty());
    // Six brushes besides the pillars, plus one brush per pillar.
    EXPECT_EQ(stats.brushes, 6 + grid.pillars.size());
    // Above the pillars and between them is open; inside one is solid.
    const Box& p = grid.pillars.front();
    // Above the first pillar and 8 units to its side must both be open.
    EXPECT_EQ(leaf_at(bsp, p.x1 + 16, p.y1 + 16, p.z2 + 8).contents, kContentsEmpty);
    EXPECT_EQ(leaf_at(bsp, p.x1 - 8, p.y1 + 16, 8).contents, kContentsEmpty);
    // The point inside the pillar may have any contents except empty.
    EXPECT_NE(leaf_at(bsp, p.x1 + 16, p.y1 + 16, 8).contents, kContentsEmpty);
}

}  // namespace
}  // namespace genmap
