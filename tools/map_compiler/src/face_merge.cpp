/*
 * Merges polygons pairwise. try_merge joins two windings across an edge they traverse in opposite
 * directions, then make_convex strips collinear corners and rejects any left turn. merge_polygons
 * repeats this, restarting its scan after every merge, until no pair joins.
 */
#include "face_merge.h"

namespace mapc {
namespace {

constexpr double kPointEpsilon = 0.01;

bool same_point(Vec3 a, Vec3 b) {
    return std::fabs(a.x - b.x) < kPointEpsilon && std::fabs(a.y - b.y) < kPointEpsilon &&
           std::fabs(a.z - b.z) < kPointEpsilon;
}

// Clockwise (seen along the normal) and convex; drops corners on a straight line.
bool make_convex(Winding& w, Vec3 normal) {
    bool changed = true;
    while (changed && w.size() >= 3) {
        changed = false;
        for (size_t i = 0; i < w.size(); ++i) {
            const Vec3 prev = w[(i + w.size() - 1) % w.size()], cur = w[i], next = w[(i + 1) % w.size()];
            const Vec3 e1 = normalized(cur - prev), e2 = normalized(next - cur);
            const double turn = dot(cross(e1, e2), normal);
            // A corner is dropped only when both of its edges run the same way. The scan restarts
            // because the indices shift.
            if (std::fabs(turn) < 1e-5 && dot(e1, e2) > 0) {
                w.erase(w.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                break;
            }
            if (turn > 1e-5) return false;  // a left turn: concave for a clockwise polygon
        }
    }
    return w.size() >= 3;
}

}  // namespace

bool try_merge(const Winding& a, const Winding& b, Vec3 normal, Winding& merged) {
    const size_t na = a.size(), nb = b.size();
    for (size_t i = 0; i < na; ++i) {
        const Vec3 p1 = a[i], p2 = a[(i + 1) % na];
        for (size_t j = 0; j < nb; ++j) {
            if (!same_point(b[j], p2) || !same_point(b[(j + 1) % nb], p1)) continue;
            merged.clear();
            // a from p2 round to p1, then b's corners strictly between p1 and p2.
            for (size_t k = 1; k <= na; ++k) merged.push_back(a[(i + k) % na]);
            for (size_t k = 2; k < nb; ++k) merged.push_back(b[(j + k) % nb]);
            // Only the first shared edge is tried; a failed convexity test is not retried on
            // another edge.
            return make_convex(merged, normal);
        }
    }
    return false;
}

void merge_polygons(std::vector<Winding>& polygons, Vec3 normal) {
    Winding merged;
    bool again = true;
    while (again) {
        again = false;
        for (size_t i = 0; i < polygons.size() && !again; ++i) {
            for (size_t j = i + 1; j < polygons.size(); ++j) {
                if (!try_merge(polygons[i], polygons[j], normal, merged)) continue;
                // The union replaces polygons[i] and j is erased, so list order decides which
                // pairs join first.
                polygons[i] = merged;
                polygons.erase(polygons.begin() + static_cast<std::ptrdiff_t>(j));
                again = true;
                break;
            }
        }
    }
}

}  // namespace mapc
