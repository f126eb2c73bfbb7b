#pragma once
// Unique planes of a map. Planes are kept in pairs: index 2k is the canonical orientation
// (axial normals positive, otherwise the dominant component positive) and 2k + 1 its flip.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "geometry.h"

namespace mapc {

class PlaneSet {
public:
    // Index of the oriented plane, adding it (and its flip) when new.
    int find_or_add(const Plane& plane);
    const Plane& operator[](int index) const { return m_planes[static_cast<size_t>(index)]; }
    size_t size() const { return m_planes.size(); }
    // Plane type of the file format: 0..2 axial, 3..5 by dominant axis.
    static int type_of(const Plane& canonical);

private:
    std::vector<Plane> m_planes;
    std::unordered_multimap<std::int64_t, int> m_by_dist;
};

}  // namespace mapc
