#pragma once
// An open field: a sealed hall with one floor and one ceiling brush and a square grid of pillars
// 32 units wide standing on the floor, each with a height drawn from a set. The case that
// stresses a compiler's leaf count.
#include <cstdint>
#include <string>
#include <vector>

#include "map_text.h"

namespace genmap {

struct PillarGridOptions {
    int count = 4900;                // pillars, laid out on the smallest square grid that holds them
    int pitch = 96;                  // centre-to-centre distance between neighbouring pillars
    std::vector<int> heights{128};   // each pillar takes one of these, chosen by the seed
    int ceiling = 0;                 // the hall's inner height; 0: the tallest pillar's height
    std::uint64_t seed = 1;
};

inline constexpr int kPillarWidth = 32;

struct PillarGrid {
    int side = 0;     // pillars per row
    int extent = 0;   // inner width and depth of the hall
    int ceiling = 0;
    std::vector<Box> pillars;
};

// Empty with a message when the options describe no valid hall (pillars wider than the pitch,
// heights outside the hall...).
bool plan_pillar_grid(const PillarGridOptions& options, PillarGrid& grid, std::string& error);

// The map source: worldspawn naming the archive, the hall, a player start and one light.
std::string pillar_grid_text(const PillarGrid& grid);

}  // namespace genmap
