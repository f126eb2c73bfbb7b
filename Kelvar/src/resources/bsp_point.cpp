#include "kel/resources/bsp_point.h"

#include "kel/resources/bsp_resource.h"

namespace kel {

std::int32_t point_contents(const BspResource& map, const glm::vec3& point) {
    if (map.m_num_models == 0 || map.m_num_nodes == 0) return bsp::CONTENTS_SOLID;
    std::int32_t index = map.m_models[0].head_nodes[0];
    // A sound tree reaches a leaf in fewer steps than it has nodes.
    for (std::uint64_t steps = 0; index >= 0; ++steps) {
        if (std::uint64_t(index) >= map.m_num_nodes || steps > map.m_num_nodes) return bsp::CONTENTS_SOLID;
        const bsp::Node& node = map.m_nodes[index];
        if (node.plane < 0 || std::uint64_t(node.plane) >= map.m_num_planes) return bsp::CONTENTS_SOLID;
        const bsp::Plane& plane = map.m_planes[node.plane];
        const float side = plane.normal[0] * point.x + plane.normal[1] * point.y + plane.normal[2] * point.z -
                           plane.distance;
        index = node.children[side >= 0.0f ? 0 : 1];
    }
    const std::int32_t leaf = ~index;
    // Leaf 0 is the shared solid leaf: the outside of the map.
    if (leaf <= 0 || std::uint64_t(leaf) >= map.m_num_leaves) return bsp::CONTENTS_SOLID;
    return map.m_leaves[leaf].contents;
}

}  // namespace kel
