#pragma once
// Writes a large compiled map for load benchmarks: a square field of lit box pillars (five faces
// each) on an unlit floor, in the large layout, with the game's texture archive beside it.
#include <string>

namespace kel::bench {

// side * side pillars; returns the number of faces, 0 when the file cannot be written.
std::size_t write_pillar_field_map(const std::string& path, int side, const std::string& archive_source);

}  // namespace kel::bench
