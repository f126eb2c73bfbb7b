#pragma once
// Line tests through the world's tree of a compiled map, for lighting: whether light passes
// between two points, and where a line first runs into solid or sky.
#include <cstdint>
#include <vector>

#include "map_formats.h"
#include "geometry.h"

namespace mapc {

class LightTrace {
public:
    // The map's nodes and leaves must already be checked (children and planes in range).
    explicit LightTrace(const BspData& bsp);

    // Contents of the first solid or sky leaf on the segment from a to b, or CONTENTS_EMPTY when
    // there is none; `hit` is where the segment enters it.
    std::int32_t first_hit(Vec3 a, Vec3 b, Vec3& hit) const;
    bool clear(Vec3 a, Vec3 b) const;

private:
    struct Node {
        Vec3 normal;
        double dist = 0;
        int axis = -1;  // 0-2 for planes along an axis: the distance is one coordinate
        int children[2] = {0, 0};
    };
    std::int32_t walk(int node, Vec3 p1, Vec3 p2, std::size_t& steps, Vec3& hit) const;

    std::vector<Node> m_nodes;
    std::vector<std::int32_t> m_leaf_contents;
    int m_head = -1;
};

}  // namespace mapc
