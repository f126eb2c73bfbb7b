#pragma once
// Where a face's light samples lie: its plane, polygon and texture axes, and the points of its
// 16-unit grid, a unit in front of the face.
#include <utility>
#include <vector>

#include "map_formats.h"
#include "geometry.h"
#include "light_trace.h"

namespace mapc {

struct LightmapGrid;

struct FaceFrame {
    Vec3 normal;
    double dist = 0;
    Vec3 s, t;
    double s_offset = 0, t_offset = 0;
    Winding polygon;
    // Per edge, a direction out of the polygon and the edge's offset along it (windings run
    // clockwise seen from the front).
    std::vector<std::pair<Vec3, double>> edge_planes;
};

// The face's indices must already be checked against the lumps.
FaceFrame face_frame(const BspData& bsp, size_t face);

// Whether a point of the face's plane lies within its polygon (edges included).
bool inside_polygon(const FaceFrame& frame, Vec3 p);

// Sample positions on the face's grid, a unit in front of it; samples off the polygon that would
// sit inside a neighbouring wall are pulled towards the face's centre. The flag is false where
// the grid point is undefined (degenerate texture axes).
std::vector<std::pair<Vec3, bool>> sample_points(const LightTrace& trace, const FaceFrame& frame,
                                                 const LightmapGrid& grid);

}  // namespace mapc
