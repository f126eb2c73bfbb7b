/*
 * Grows each movement-blocking brush by a hull box: axial bevels are added at its bounds, every
 * side plane is pushed out by the box's reach, and each grown plane is clipped by all the others
 * to rebuild the face windings, whose planes go into the shared plane set.
 */
#include "clip_hull.h"

namespace mapc {
namespace {

bool blocks_movement(const Brush& b) {
    if (b.clip) return true;
    if (b.kind == BrushKind::NonVisual || b.kind == BrushKind::Illusionary) return false;
    return b.contents == Contents::Solid || b.contents == Contents::Sky;
}

}  // namespace

std::vector<Brush> expand_brushes(const std::vector<Brush>& brushes, PlaneSet& planes, const HullBox& box) {
    std::vector<Brush> out;
    std::vector<Plane> sides;
    for (const Brush& b : brushes) {
        if (!blocks_movement(b) || b.bounds.empty()) continue;
        sides.clear();
        for (const BrushFace& f : b.faces) sides.push_back(planes[f.plane]);
        // Axial bevels at the brush's bounds, where no side lies on them already.
        for (int axis = 0; axis < 3; ++axis) {
            for (int sign = 0; sign < 2; ++sign) {
                Plane bevel;
                bevel.normal[axis] = sign == 0 ? 1 : -1;
                bevel.dist = sign == 0 ? b.bounds.maxs[axis] : -b.bounds.mins[axis];
                bool present = false;
                for (const Plane& p : sides)
                    present |= dot(p.normal, bevel.normal) > 1 - 1e-6 && std::fabs(p.dist - bevel.dist) < 0.01;
                if (!present) sides.push_back(bevel);
            }
        }
        for (Plane& p : sides) {
            double reach = 0;  // how far the box reaches past its origin against the normal
            // Only the box corner deepest against the normal counts. A top face (0,0,1) with the
            // player box takes mins.z = -24, giving a reach of 24; a bottom face takes maxs.z and
            // moves out 32.
            for (int k = 0; k < 3; ++k) reach -= p.normal[k] * (p.normal[k] > 0 ? box.mins[k] : box.maxs[k]);
            p.dist += reach;
        }
        Brush grown;
        grown.contents = Contents::Solid;
        grown.kind = BrushKind::Normal;
        grown.detail = b.detail;
        grown.entity = b.entity;
        grown.number = b.number;
        grown.line = b.line;
        for (size_t i = 0; i < sides.size(); ++i) {
            Winding w = base_winding(sides[i]);
            for (size_t j = 0; j < sides.size() && !w.empty(); ++j)
                if (j != i) w = clip_front(w, sides[j].flipped(), 0.001);
            if (w.empty() || !clean_winding(w)) continue;
            BrushFace face;
            face.plane = planes.find_or_add(sides[i]);
            face.winding = std::move(w);
            grown.bounds.add(winding_bounds(face.winding));
            grown.faces.push_back(std::move(face));
        }
        // Fewer than four faces cannot close a solid, so such shapes are dropped.
        if (grown.faces.size() >= 4) out.push_back(std::move(grown));
    }
    return out;
}

}  // namespace mapc
