#pragma once
// T-junction repair. Where a corner of one face lies inside an edge of its neighbour, the two
// faces meet at a "T": the neighbour's long edge and the two short edges on the other side are
// rasterised from different end points, and pixels along the seam show the background. The
// repair adds such points to the long edge, so both sides of every seam are drawn from the same
// vertices, and orders each polygon so that a fan from its first vertex (how the engine
// triangulates a face) never runs a triangle edge along a line that has a point inside it.
#include <cstddef>
#include <vector>

#include "geometry.h"

namespace mapc {

constexpr double kTJunctionEpsilon = 0.05;  // a point this close to an edge's line lies on it

struct TJunctionStats {
    std::size_t points_added = 0;   // points put into edges
    std::size_t faces_split = 0;    // polygons that no fan could draw and were cut in two or more
};

// Polygons are lists of indices into `points`, clockwise, convex. Each polygon receives, in
// order, every point of `points` that lies inside one of its edges (only points that some
// polygon of the list uses are considered). Then every polygon is rotated so that a fan from its
// first vertex draws it; a polygon for which no start vertex will do is cut along diagonals.
// Returns, for each input polygon, the polygons that replace it (one, or more when cut).
std::vector<std::vector<std::vector<int>>> fix_tjunctions(const std::vector<std::vector<int>>& polygons,
                                                          const std::vector<Vec3>& points,
                                                          TJunctionStats* stats = nullptr);

// Whether a fan from the first vertex draws the polygon without a triangle edge along a boundary
// line that has a vertex inside it.
bool fan_safe(const std::vector<int>& polygon, const std::vector<Vec3>& points);

}  // namespace mapc
