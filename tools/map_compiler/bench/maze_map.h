#pragma once
// A playable maze: a grid of rooms joined by short corridors along the passages of a random
// maze (with a few extra passages making loops), crates in the rooms, door panels
// ("func_door") standing open beside some doorways, a light in every room, pickups, and a
// player start in the first room. The room count follows a wanted number of compiled faces.
#include <cstdint>
#include <string>
#include <vector>

#include "map_text.h"

namespace genmap {

struct MazeOptions {
    int faces = 10000;  // wanted compiled faces (roughly)
    std::uint64_t seed = 1;
};

// Reads "1k", "10k", "100k", "300k" or a plain count of faces; false for anything else.
bool parse_maze_size(const std::string& text, int& faces);

struct MazeRoom {
    int column = 0, row = 0;
    Box inside;                  // the open space of the room
    std::vector<Box> crates;     // standing on its floor
};

struct MazePassage {
    int from = 0, to = 0;        // room indices; `to` lies east (+x) or north (+y) of `from`
    bool has_door = false;       // an open door panel stands beside the doorway in `from`
    Box corridor;                // the open space between the two rooms' walls
    Box door;                    // the panel, when has_door
};

struct Maze {
    int columns = 0, rows = 0;
    std::vector<MazeRoom> rooms;
    std::vector<MazePassage> passages;
    int player_x = 0, player_y = 0, player_z = 0;
};

// Faces our compiler makes per room, on average (measured on the generated mazes).
inline constexpr int kFacesPerRoom = 60;

// False with a message when the maze would not fit the world's coordinates.
bool plan_maze(const MazeOptions& options, Maze& maze, std::string& error);

struct MazeSource {
    std::string text;
    size_t world_brushes = 0;  // doors are brush entities of their own and not counted
    size_t doors = 0;
    size_t lights = 0;
};

MazeSource maze_source(const Maze& maze);

}  // namespace genmap
