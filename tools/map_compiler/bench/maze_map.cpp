/*
 * Plans a random maze of rooms from a wanted face count and turns the plan into map-source text.
 * plan_maze sizes a near-square grid, places rooms one pitch apart around the origin and fills
 * them with crates. It then builds a corridor and a possible door panel for each link that
 * maze_links returns. One SeededRandom drives these steps in a fixed order, so a seed and face
 * count always give the same maze. maze_source reads only the finished Maze: it marks doorways on
 * each room side, writes room and corridor brushes into worldspawn, and writes player start, door,
 * light and pickup entities after it.
 */
#include "maze_map.h"

#include <algorithm>
#include <cmath>

#include "seeded_random.h"

namespace genmap {

namespace {

constexpr int kRoom = 256;             // inner width of a room
constexpr int kRoomHeight = 160;
constexpr int kWall = 16;
// 256 of room, a 16-unit wall on each side, and 96 units of corridor between the two walls: 256 +
// 32 + 96 = 384.
constexpr int kPitch = 384;            // room to room: a room, its walls and a corridor
constexpr int kCorridorWidth = 64;
constexpr int kCorridorHeight = 112;
constexpr int kDoorWidth = 56, kDoorThickness = 8, kDoorHeight = 104;
constexpr int kCrateZone = 64;         // crates keep this far from the walls, clear of doors
constexpr int kMaxCoordinate = 30000;  // every point well inside the version-29 short bounds
constexpr int kExtraPassageOneIn = 8;  // loops: one in so many remaining neighbours is joined
constexpr int kDoorOneIn = 3;

// Rooms in a random spanning tree of the grid (depth first, backtracking), so every room can
// be reached; then a few more passages so that the maze has loops.
std::vector<std::pair<int, int>> maze_links(int columns, int rows, SeededRandom& random) {
    // Cell numbers match the room indices that plan_maze builds: cell = row × columns + column.
    const int count = columns * rows;
    std::vector<bool> visited(static_cast<size_t>(count), false);
    std::vector<bool> joined(static_cast<size_t>(count) * 2, false);  // [cell * 2 + 0]: east, + 1: north
    std::vector<std::pair<int, int>> links;
    // The walk starts at cell 0 and marks each cell when it is first entered, so each cell other
    // than 0 is joined exactly once, by count − 1 tree links.
    std::vector<int> stack{0};
    visited[0] = true;
    auto neighbours = [&](int cell) {
        std::vector<int> out;
        const int c = cell % columns, r = cell / columns;
        if (c > 0) out.push_back(cell - 1);
        if (c + 1 < columns) out.push_back(cell + 1);
        if (r > 0) out.push_back(cell - columns);
        if (r + 1 < rows) out.push_back(cell + columns);
        return out;
    };
    auto join = [&](int a, int b) {
        const int low = std::min(a, b), high = std::max(a, b);
        // With at least two columns, only east neighbours differ by 1, so the flag records which
        // side of the lower cell was joined.
        joined[static_cast<size_t>(low) * 2 + (high - low == 1 ? 0 : 1)] = true;
        links.emplace_back(low, high);
    };
    while (!stack.empty()) {
        const int cell = stack.back();
        std::vector<int> open;
        for (int n : neighbours(cell))
            if (!visited[static_cast<size_t>(n)]) open.push_back(n);
        if (open.empty()) {
            stack.pop_back();
            continue;
        }
        // A random unvisited neighbour extends the path; a cell with none is popped, so the walk
        // backtracks.
        const int next = open[static_cast<size_t>(random.below(static_cast<int>(open.size())))];
        visited[static_cast<size_t>(next)] = true;
        join(cell, next);
        stack.push_back(next);
    }
    for (int cell = 0; cell < count; ++cell) {
        const int c = cell % columns, r = cell / columns;
        // The random draw happens only when the neighbour exists and is not yet joined. This keeps
        // the sequence of draws, and so the maze, fixed for a seed.
        if (c + 1 < columns && !joined[static_cast<size_t>(cell) * 2] && random.below(kExtraPassageOneIn) == 0)
            join(cell, cell + 1);
        if (r + 1 < rows && !joined[static_cast<size_t>(cell) * 2 + 1] && random.below(kExtraPassageOneIn) == 0)
            join(cell, cell + columns);
    }
    return links;
}

void add_crates(MazeRoom& room, SeededRandom& random) {
    // Two to five crates, each 32 or 48 wide and 32, 64 or 96 high.
    const int crates = 2 + random.below(4);
    const int span = kRoom - 2 * kCrateZone;
    for (int i = 0; i < crates; ++i) {
        const int size = 32 + 16 * random.below(2);
        const int height = 32 * (1 + random.below(3));
        // Positions lie on 8-unit steps. For a 32-wide crate the span of 128 gives 13 steps,
        // offsets 0 to 96, so the crate ends at most 192 in, which is 64 short of the far wall.
        // Crates are not checked against each other.
        const int x = room.inside.x1 + kCrateZone + 8 * random.below((span - size) / 8 + 1);
        const int y = room.inside.y1 + kCrateZone + 8 * random.below((span - size) / 8 + 1);
        room.crates.push_back({x, y, 0, x + size, y + size, height});
    }
}

}  // namespace

bool parse_maze_size(const std::string& text, int& faces) {
    static const std::pair<const char*, int> named[] = {
        {"1k", 1000}, {"10k", 10000}, {"100k", 100000}, {"300k", 300000}};
    for (const auto& [name, count] : named) {
        if (text == name) {
            faces = count;
            return true;
        }
    }
    // Nine digits at most keeps stoi inside int range; "0" is read but then refused below.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    faces = std::stoi(text);
    return faces > 0;
}

bool plan_maze(const MazeOptions& options, Maze& maze, std::string& error) {
    maze = {};
    if (options.faces < 1) {
        error = "the wanted face count must be at least 1";
        return false;
    }
    // Rounded to the nearest whole room, at least 2. For 10000 faces: (10000 + 30) / 60 = 167
    // rooms, 13 columns, 13 rows, so 169 rooms are built, since every grid cell gets one.
    const int rooms = std::max(2, (options.faces + kFacesPerRoom / 2) / kFacesPerRoom);
    maze.columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(rooms))));
    maze.rows = (rooms + maze.columns - 1) / maze.columns;
    // Centred on the origin, so that the largest mazes stay inside the coordinate range.
    const int half_width = maze.columns * kPitch / 2, half_depth = maze.rows * kPitch / 2;
    // Grids of up to 156 columns or rows pass, since 156 × 384 / 2 = 29952.
    if (half_width > kMaxCoordinate || half_depth > kMaxCoordinate) {
        error = "a maze of " + std::to_string(rooms) + " rooms would reach past " + std::to_string(kMaxCoordinate) +
                " units from the centre";
        return false;
    }
    SeededRandom random(options.seed);
    for (int row = 0; row < maze.rows; ++row) {
        for (int column = 0; column < maze.columns; ++column) {
            MazeRoom room;
            room.column = column;
            room.row = row;
            // Room (0, 0) sits at (−half_width, −half_depth), and each further column or row moves
            // one pitch.
            const int x = column * kPitch - half_width, y = row * kPitch - half_depth;
            room.inside = {x, y, 0, x + kRoom, y + kRoom, kRoomHeight};
            // Crates for every room are drawn before any link or door. Changing this order would
            // change the maze a seed gives.
            add_crates(room, random);
            maze.rooms.push_back(std::move(room));
        }
    }
    for (const auto& [from, to] : maze_links(maze.columns, maze.rows, random)) {
        MazePassage passage;
        passage.from = from;
        passage.to = to;
        const Box& a = maze.rooms[static_cast<size_t>(from)].inside;
        // A link's `to` is either from + 1 (east) or from + columns (north), since maze_links
        // stores the lower cell first.
        const bool east = to == from + 1;
        if (east) {
            const int mid = (a.y1 + a.y2) / 2;
            // The corridor runs from this room's east wall's outer face to the next room's west
            // wall's outer face, 96 units long and 64 wide, on the room's middle line.
            passage.corridor = {a.x2 + kWall, mid - kCorridorWidth / 2, 0, a.x1 + kPitch - kWall, mid + kCorridorWidth / 2,
                                kCorridorHeight};
            // Swung open against the east wall, beside the doorway.
            const int y = mid + kCorridorWidth / 2 + 8;
            // The panel lies in the room, 8 thick against the wall, from 40 to 96 units past the
            // room's middle line. It stays inside the room's half-width of 128.
            passage.door = {a.x2 - kDoorThickness, y, 0, a.x2, y + kDoorWidth, kDoorHeight};
        } else {
            const int mid = (a.x1 + a.x2) / 2;
            passage.corridor = {mid - kCorridorWidth / 2, a.y2 + kWall, 0, mid + kCorridorWidth / 2, a.y1 + kPitch - kWall,
                                kCorridorHeight};
            const int x = mid + kCorridorWidth / 2 + 8;
            passage.door = {x, a.y2 - kDoorThickness, 0, x + kDoorWidth, a.y2, kDoorHeight};
        }
        // One passage in three on average gets a door, drawn in link order.
        passage.has_door = random.below(kDoorOneIn) == 0;
        maze.passages.push_back(passage);
    }
    const Box& first = maze.rooms.front().inside;
    // Room 0 is the one with the lowest x and y, so the start sits 32 units in from its south-west
    // corner.
    maze.player_x = first.x1 + 32;
    maze.player_y = first.y1 + 32;
    maze.player_z = 24;
    return true;
}

namespace {

// One wall of a room along x (north or south) or y (east or west), with a doorway in its middle
// when a passage leaves through it. `b` is the wall's whole box.
void add_wall(std::string& text, size_t& brushes, const Box& b, bool along_x, bool doorway) {
    if (!doorway) {
        text += box_brush(b, "wall");
        ++brushes;
        return;
    }
    // The doorway is centred on the wall box, which has the same middle as the room, so it lines
    // up with the corridor.
    const int mid = along_x ? (b.x1 + b.x2) / 2 : (b.y1 + b.y2) / 2;
    const int lo = mid - kCorridorWidth / 2, hi = mid + kCorridorWidth / 2;
    if (along_x) {
        // Two wall pieces beside the doorway and a lintel from corridor height to the wall's top,
        // so the opening is 64 wide and 112 high.
        text += box_brush({b.x1, b.y1, b.z1, lo, b.y2, b.z2}, "wall");
        text += box_brush({hi, b.y1, b.z1, b.x2, b.y2, b.z2}, "wall");
        text += box_brush({lo, b.y1, kCorridorHeight, hi, b.y2, b.z2}, "wall");
    } else {
        text += box_brush({b.x1, b.y1, b.z1, b.x2, lo, b.z2}, "wall");
        text += box_brush({b.x1, hi, b.z1, b.x2, b.y2, b.z2}, "wall");
        text += box_brush({b.x1, lo, kCorridorHeight, b.x2, hi, b.z2}, "wall");
    }
    brushes += 3;
}

}  // namespace

MazeSource maze_source(const Maze& maze) {
    MazeSource out;
    std::string& text = out.text;
    text = "// generated maze\n{\n\"classname\" \"worldspawn\"\n\"wad\" \"";
    text += kArchiveName;
    text += "\"\n\"light\" \"10\"\n";
    // Which sides of each room have a doorway: [room * 4 + side], sides east, west, north, south.
    std::vector<bool> doorway(maze.rooms.size() * 4, false);
    for (const MazePassage& p : maze.passages) {
        const bool east = p.to == p.from + 1;
        // A passage opens the east or north side of `from` and the facing west or south side of
        // `to`.
        doorway[static_cast<size_t>(p.from) * 4 + (east ? 0 : 2)] = true;
        doorway[static_cast<size_t>(p.to) * 4 + (east ? 1 : 3)] = true;
    }
    for (size_t i = 0; i < maze.rooms.size(); ++i) {
        const Box& r = maze.rooms[i].inside;
        const int t = kWall;
        // The floor and ceiling slabs are 16 thick and reach one wall thickness past the room on
        // every side, under and over the walls.
        text += box_brush({r.x1 - t, r.y1 - t, -t, r.x2 + t, r.y2 + t, 0}, "floor");
        text += box_brush({r.x1 - t, r.y1 - t, r.z2, r.x2 + t, r.y2 + t, r.z2 + t}, "ceiling");
        out.world_brushes += 2;
        // East and west walls span the corners (y1 − t to y2 + t); north and south walls span only
        // x1 to x2, so corner blocks are not doubled.
        add_wall(text, out.world_brushes, {r.x2, r.y1 - t, 0, r.x2 + t, r.y2 + t, r.z2}, false, doorway[i * 4 + 0]);
        add_wall(text, out.world_brushes, {r.x1 - t, r.y1 - t, 0, r.x1, r.y2 + t, r.z2}, false, doorway[i * 4 + 1]);
        add_wall(text, out.world_brushes, {r.x1, r.y2, 0, r.x2, r.y2 + t, r.z2}, true, doorway[i * 4 + 2]);
        add_wall(text, out.world_brushes, {r.x1, r.y1 - t, 0, r.x2, r.y1, r.z2}, true, doorway[i * 4 + 3]);
        for (const Box& crate : maze.rooms[i].crates) text += box_brush(crate, "box");
        out.world_brushes += maze.rooms[i].crates.size();
    }
    for (const MazePassage& p : maze.passages) {
        const Box& c = p.corridor;
        const int t = kWall;
        const bool east = p.to == p.from + 1;
        // Corridor slabs widen by the wall thickness only across the corridor. Their ends already
        // meet the rooms' walls.
        text += box_brush(east ? Box{c.x1, c.y1 - t, -t, c.x2, c.y2 + t, 0} : Box{c.x1 - t, c.y1, -t, c.x2 + t, c.y2, 0}, "floor");
        text += box_brush(east ? Box{c.x1, c.y1 - t, c.z2, c.x2, c.y2 + t, c.z2 + t}
                               : Box{c.x1 - t, c.y1, c.z2, c.x2 + t, c.y2, c.z2 + t},
                          "ceiling");
        text += box_brush(east ? Box{c.x1, c.y1 - t, 0, c.x2, c.y1, c.z2} : Box{c.x1 - t, c.y1, 0, c.x1, c.y2, c.z2}, "wall");
        text += box_brush(east ? Box{c.x1, c.y2, 0, c.x2, c.y2 + t, c.z2} : Box{c.x2, c.y1, 0, c.x2 + t, c.y2, c.z2}, "wall");
        out.world_brushes += 4;
    }
    // This closes worldspawn; every brush written above belongs to the world, and everything after
    // is a separate entity.
    text += "}\n";
    text += point_entity("info_player_start", maze.player_x, maze.player_y, maze.player_z, {{"angle", "45"}});
    for (const MazePassage& p : maze.passages) {
        if (!p.has_door) continue;
        // Each door is a brush entity of its own, so it is counted in doors and not in
        // world_brushes.
        text += "{\n\"classname\" \"func_door\"\n" + box_brush(p.door, "door") + "}\n";
        ++out.doors;
    }
    for (size_t i = 0; i < maze.rooms.size(); ++i) {
        const Box& r = maze.rooms[i].inside;
        // Centred in the room, 24 units under its ceiling.
        text += point_entity("light", (r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2, r.z2 - 24, {{"light", "250"}});
        ++out.lights;
        // A pickup in every fourth room, in the corner opposite the player start's.
        if (i % 4 == 3)
            text += point_entity("item_pickup", r.x2 - 32, r.y2 - 32, 24, {{"Type", std::to_string(i / 4 % 9)}});
    }
    return out;
}

}  // namespace genmap
