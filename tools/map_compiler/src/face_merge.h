#pragma once
// Joins coplanar polygons that share an edge into larger convex polygons.
#include <vector>

#include "geometry.h"

namespace mapc {

// Merges the two polygons (both clockwise seen along `normal`) when they share an edge and
// their union is convex. Collinear corners of the result are removed.
bool try_merge(const Winding& a, const Winding& b, Vec3 normal, Winding& merged);

// Repeatedly merges polygons of one plane and texture until no pair can be joined.
void merge_polygons(std::vector<Winding>& polygons, Vec3 normal);

}  // namespace mapc
