#pragma once
// Clip hulls 1 and 2 of the compiled format: the solid brushes grown by the standard player box
// (-16 -16 -24 .. 16 16 32) and large-monster box (-32 -32 -24 .. 32 32 64), so that a point
// traced through a hull's tree moves as such a box would through the level. Tools and engines
// that read a map's clip nodes collide with these; the Kelvar engine collides with faces.
#include <vector>

#include "brush.h"

namespace mapc {

struct HullBox {
    Vec3 mins, maxs;
};

constexpr HullBox kPlayerHull{{-16, -16, -24}, {16, 16, 32}};
constexpr HullBox kLargeHull{{-32, -32, -24}, {32, 32, 64}};

// The brushes that block movement (solid, sky and clip brushes), each grown by the box: every
// side moves out by the box's reach along its normal, with axial bevel sides added at the
// brush's bounds so that slanted corners do not reach too far. Grown brushes are solid.
std::vector<Brush> expand_brushes(const std::vector<Brush>& brushes, PlaneSet& planes, const HullBox& box);

}  // namespace mapc
