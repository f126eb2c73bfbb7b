#pragma once
// The command line of mapc_genmap.
#include <optional>
#include <string>

#include "maze_map.h"
#include "pillar_grid.h"

namespace genmap {

enum class MapKind { CrateHall, Pillars, Maze };

struct GenmapOptions {
    std::string out;
    MapKind kind = MapKind::CrateHall;
    int brushes = 5000;  // crate hall
    PillarGridOptions pillars;
    MazeOptions maze;
};

const char* genmap_usage();

// Empty with a message naming the faulty argument.
std::optional<GenmapOptions> parse_genmap_options(int argc, const char* const* argv, std::string& error);

}  // namespace genmap
