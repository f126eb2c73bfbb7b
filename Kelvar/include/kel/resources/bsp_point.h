#pragma once
// Where a point lies in a loaded map's tree: in open space, or in solid.
#include <cstdint>

#include <glm/vec3.hpp>

namespace kel {

class BspResource;

// The contents of the world leaf that holds `point` (bsp::CONTENTS_EMPTY, WATER...).
// The outside of a sealed map, a map without a tree and a tree whose indices
// run out of their arrays all count as bsp::CONTENTS_SOLID.
std::int32_t point_contents(const BspResource& map, const glm::vec3& point);

}  // namespace kel
