#pragma once
// Removes the parts of brush faces that other brushes hide.
#include <vector>

#include "brush.h"

namespace mapc {

// A visible piece of a brush face.
struct FaceFragment {
    Winding winding;
    int plane = 0;   // oriented plane index (normal = visible side)
    int brush = 0;   // index into the brush list
    int side = 0;    // index of the face within its brush
};

// Visible face pieces of one model's brushes: parts inside other brushes, and parts between
// touching brushes, are removed; of coplanar overlapping faces only the later brush's remains.
// Faces of liquids come twice, once facing in.
std::vector<FaceFragment> csg_faces(const std::vector<Brush>& brushes, const PlaneSet& planes);

// Whether brush `hider` hides faces of brush `face_owner`.
bool brush_hides(const Brush& hider, const Brush& face_owner);

}  // namespace mapc
