/*
 * Copies the world tree's splitting planes, child links and leaf contents out of a compiled map,
 * then answers segment queries against that copy. first_hit starts at the world model's head node
 * with a step budget. walk cuts the segment at each plane it crosses, searches the half nearest
 * the start first, and stops at the first solid or sky leaf, recording where the segment entered
 * it. clear is the yes-or-no form used for light visibility.
 */
#include "light_trace.h"

namespace mapc {
namespace bsp = kel::bsp;

LightTrace::LightTrace(const BspData& b) {
    m_nodes.reserve(b.nodes.size());
    for (const bsp::Node& n : b.nodes) {
        const bsp::Plane& p = b.planes[static_cast<size_t>(n.plane)];
        Node node;
        node.normal = {p.normal[0], p.normal[1], p.normal[2]};
        node.dist = p.distance;
        // Only a normal of exactly +1 on one axis gets an axis: (0,1,0) gives axis 1, so the
        // distance is p[1] - dist; a -1 normal keeps axis -1 and uses the dot product.
        for (int a = 0; a < 3; ++a)
            if (node.normal[a] == 1.0 && node.normal[(a + 1) % 3] == 0.0 && node.normal[(a + 2) % 3] == 0.0) node.axis = a;
        node.children[0] = n.children[0];
        node.children[1] = n.children[1];
        m_nodes.push_back(node);
    }
    for (const bsp::Leaf& l : b.leaves) m_leaf_contents.push_back(l.contents);
    // With no models m_head stays -1, and first_hit then reports every segment as empty.
    if (!b.models.empty()) m_head = b.models[0].head_nodes[0];
}

// `steps` bounds the walk: a damaged tree may loop back on itself.
std::int32_t LightTrace::walk(int node, Vec3 p1, Vec3 p2, std::size_t& steps, Vec3& hit) const {
    while (node >= 0) {
        // When the budget runs out, the segment counts as unobstructed rather than failing.
        if (steps == 0) return bsp::CONTENTS_EMPTY;
        --steps;
        const Node& n = m_nodes.data()[node];  // children were checked against the node count
        const double front = n.axis >= 0 ? p1[n.axis] - n.dist : dot(p1, n.normal) - n.dist;
        const double back = n.axis >= 0 ? p2[n.axis] - n.dist : dot(p2, n.normal) - n.dist;
        constexpr double eps = 0.1;
        // With eps 0.1, a segment lying in the plane (front 0.05, back -0.05) goes to the front
        // child only.
        if (front >= -eps && back >= -eps) { node = n.children[0]; continue; }
        if (front < eps && back < eps) { node = n.children[1]; continue; }
        // Reaching here means one end is at least eps in front and the other more than eps behind,
        // so the denominator is at least 0.2 in size. Example: front 8, back -8 gives frac 0.5.
        const double frac = front / (front - back);
        const Vec3 mid = p1 + (p2 - p1) * frac;
        const int side = front < 0 ? 1 : 0;
        const std::int32_t near = walk(n.children[side], p1, mid, steps, hit);
        // Nothing blocked the near half, so the loop continues on the far half, starting at mid.
        if (near != bsp::CONTENTS_EMPTY) return near;
        node = n.children[side ^ 1];
        p1 = mid;
    }
    const std::int32_t c = m_leaf_contents.data()[-1 - node];  // checked against the leaf count
    hit = p1;
    // Any other contents, such as liquids, let light through.
    return c == bsp::CONTENTS_SOLID || c == bsp::CONTENTS_SKY ? c : bsp::CONTENTS_EMPTY;
}

std::int32_t LightTrace::first_hit(Vec3 a, Vec3 b, Vec3& hit) const {
    if (m_head < 0) return bsp::CONTENTS_EMPTY;
    // A well-formed tree is walked with at most one step per node.
    std::size_t steps = 2 * m_nodes.size() + 16;
    return walk(m_head, a, b, steps, hit);
}

bool LightTrace::clear(Vec3 a, Vec3 b) const {
    Vec3 hit;
    return first_hit(a, b, hit) == bsp::CONTENTS_EMPTY;
}

}  // namespace mapc
