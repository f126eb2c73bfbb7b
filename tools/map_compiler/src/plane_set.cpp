/*
 * Merges planes that agree within a tolerance. find_or_add reduces a plane to its canonical
 * orientation and looks it up by the floor of its distance. New planes are stored as a canonical
 * and flipped pair, so the low bit of the returned index tells the caller's orientation.
 */
#include "plane_set.h"

#include <cmath>

namespace mapc {
namespace {

constexpr double kNormalEpsilon = 1e-5;
constexpr double kDistEpsilon = 0.01;

// A normal that is exactly axial decides by its sign; otherwise the largest component decides, the
// first one on a tie.
bool canonical(const Plane& p) {
    for (int i = 0; i < 3; ++i)
        if (p.normal[i] == 1 || p.normal[i] == -1) return p.normal[i] > 0;
    int major = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(p.normal[i]) > std::fabs(p.normal[major])) major = i;
    return p.normal[major] > 0;
}

bool same(const Plane& a, const Plane& b) {
    return std::fabs(a.normal.x - b.normal.x) < kNormalEpsilon &&
           std::fabs(a.normal.y - b.normal.y) < kNormalEpsilon &&
           std::fabs(a.normal.z - b.normal.z) < kNormalEpsilon && std::fabs(a.dist - b.dist) < kDistEpsilon;
}

}  // namespace

// Uses the same test as canonical: 0..2 for a normal that is exactly ±1 on an axis, otherwise 3
// plus the axis of the largest component.
int PlaneSet::type_of(const Plane& p) {
    for (int i = 0; i < 3; ++i)
        if (p.normal[i] == 1 || p.normal[i] == -1) return i;
    int major = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(p.normal[i]) > std::fabs(p.normal[major])) major = i;
    return 3 + major;
}

int PlaneSet::find_or_add(const Plane& plane) {
    const Plane c = canonical(plane) ? plane : plane.flipped();
    const std::int64_t key = static_cast<std::int64_t>(std::floor(c.dist));
    // Neighbouring keys are searched too, since planes within 0.01 of each other can straddle an
    // integer: distances 63.995 and 64.004 get keys 63 and 64.
    for (std::int64_t k = key - 1; k <= key + 1; ++k) {
        auto range = m_by_dist.equal_range(k);
        for (auto it = range.first; it != range.second; ++it) {
            const Plane& cand = m_planes[static_cast<size_t>(it->second)];
            // Adds 1 when the caller's plane matches the stored flip rather than the canonical
            // one.
            if (same(cand, c)) return it->second + (same(cand, plane) ? 0 : 1);
        }
    }
    const int index = static_cast<int>(m_planes.size());
    m_planes.push_back(c);
    m_planes.push_back(c.flipped());
    m_by_dist.emplace(key, index);
    return index + (same(c, plane) ? 0 : 1);
}

}  // namespace mapc
