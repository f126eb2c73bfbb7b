#pragma once
// A closed hall of rooms joined by doorways, each room with a stack of crates, lit by a grid of
// lights: the map that times qbsp and light on many brushes.
#include <string>

namespace genmap {

struct CrateHall {
    std::string text;
    int brushes = 0;
    int side = 0;  // rooms per row
};

CrateHall crate_hall(int wanted_brushes);

}  // namespace genmap
