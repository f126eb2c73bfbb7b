/*
 * A sweep along x pairs brushes with overlapping boxes. Each visible face is then cut against
 * every neighbour that may hide it, keeping only the pieces outside that neighbour, and liquid
 * pieces are emitted a second time, reversed.
 */
#include "csg.h"

#include <algorithm>
#include <numeric>

namespace mapc {
namespace {

bool is_liquid(Contents c) { return c == Contents::Water || c == Contents::Slime || c == Contents::Lava; }

// Splits pieces of a face against brush j; appends the parts outside j to `out`.
void clip_against(const Winding& w, int face_plane, bool later_wins, const Brush& j, const PlaneSet& planes,
                  std::vector<Winding>& out) {
    Winding rest = w;
    for (const BrushFace& g : j.faces) {
        const Plane& p = planes[g.plane];
        // Plane indices come in pairs that differ in the lowest bit, so a side of j on the face's
        // own plane, facing either way, counts as On without classifying.
        const Side side = (g.plane >> 1) == (face_plane >> 1) ? Side::On : classify(rest, p);
        if (side == Side::On) {
            const bool same_facing = dot(planes[face_plane].normal, p.normal) > 0;
            // later_wins is false when j comes before the face's own brush, so the face's brush is
            // the later one and its piece is kept whole.
            if (same_facing && !later_wins) {  // the earlier brush's face stays
                out.push_back(std::move(rest));
                return;
            }
            // An opposite-facing side means the brushes touch here; the piece is then hidden if it
            // lies behind all of j's other sides.
            continue;  // looks into j, or is overridden by j's own face: stays a candidate
        }
        if (side == Side::Front) {
            out.push_back(std::move(rest));
            return;
        }
        if (side == Side::Back) continue;
        Winding front, back;
        split_winding(rest, p, front, back);
        if (!front.empty()) out.push_back(std::move(front));
        if (back.empty()) return;
        rest = std::move(back);
    }
    // What is left lies inside j and is hidden.
}

}  // namespace

bool brush_hides(const Brush& hider, const Brush& owner) {
    if (hider.kind == BrushKind::NonVisual || hider.kind == BrushKind::Illusionary) return false;
    // Two brushes of the same liquid hide each other's faces, so no surface appears between them.
    // A liquid never hides other contents, and a detail wall hides only detail walls.
    if (is_liquid(owner.contents) && hider.contents == owner.contents) return true;
    if (is_liquid(hider.contents)) return false;
    if (hider.kind == BrushKind::DetailWall && owner.kind != BrushKind::DetailWall) return false;
    return true;
}

std::vector<FaceFragment> csg_faces(const std::vector<Brush>& brushes, const PlaneSet& planes) {
    std::vector<FaceFragment> result;
    const size_t n = brushes.size();
    // Sweep along x so that only brushes with overlapping boxes meet.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return brushes[a].bounds.mins.x < brushes[b].bounds.mins.x; });
    std::vector<std::vector<size_t>> neighbours(n);
    for (size_t oi = 0; oi < n; ++oi) {
        const size_t a = order[oi];
        for (size_t oj = oi + 1; oj < n; ++oj) {
            const size_t b = order[oj];
            // Brushes are sorted by mins.x, so once one starts beyond a's maxs.x (plus tolerance),
            // no later brush can overlap a.
            if (brushes[b].bounds.mins.x > brushes[a].bounds.maxs.x + 0.1) break;
            if (brushes[a].bounds.overlaps(brushes[b].bounds, 0.1)) {
                neighbours[a].push_back(b);
                neighbours[b].push_back(a);
            }
        }
    }
    // Sorting makes each face meet its neighbours in brush index order, whatever order the sweep
    // found them in.
    for (auto& list : neighbours) std::sort(list.begin(), list.end());

    std::vector<Winding> pieces, next;
    for (size_t i = 0; i < n; ++i) {
        const Brush& bi = brushes[i];
        for (size_t s = 0; s < bi.faces.size(); ++s) {
            const BrushFace& face = bi.faces[s];
            if (!face.visible) continue;
            pieces.assign(1, face.winding);
            const Bounds fb = winding_bounds(face.winding);
            for (size_t j : neighbours[i]) {
                const Brush& bj = brushes[j];
                if (!brush_hides(bj, bi) || !fb.overlaps(bj.bounds, 0.1)) continue;
                next.clear();
                for (Winding& w : pieces) {
                    if (!winding_bounds(w).overlaps(bj.bounds, 0.1)) next.push_back(std::move(w));
                    else clip_against(w, face.plane, j > i, bj, planes, next);
                }
                pieces.swap(next);
                if (pieces.empty()) break;
            }
            for (Winding& w : pieces) {
                if (is_liquid(bi.contents)) {
                    // Liquid surfaces are seen from below too.
                    Winding inner(w.rbegin(), w.rend());
                    // The reversed copy uses the paired plane (index ^ 1), so its visible side
                    // faces into the liquid.
                    result.push_back({std::move(inner), face.plane ^ 1, static_cast<int>(i), static_cast<int>(s)});
                }
                result.push_back({std::move(w), face.plane, static_cast<int>(i), static_cast<int>(s)});
            }
        }
    }
    return result;
}

}  // namespace mapc
