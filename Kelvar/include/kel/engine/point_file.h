#pragma once
// The point file qbsp leaves beside a leaking map ("<map>.pts"): the way from an
// entity out of the map, one "x y z" point a line.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace kel {

// The points of the file in order; empty when the file is missing. Reading stops,
// with a logged warning, at the first line that is not three numbers.
std::vector<glm::vec3> read_point_file(const std::string& path);

}  // namespace kel
