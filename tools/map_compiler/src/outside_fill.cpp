/*
 * Separates the inside of the map from the outside by a breadth-first flood over the tree's
 * leaves. Portals between leaves that are neither solid nor sky give each leaf its neighbours,
 * each entity origin starts a flood, and a flood that reaches a leaf touching the bounding box is
 * a leak. Only when no flood leaks are the passable leaves that no entity reached made solid.
 * leaf_at finds each starting leaf by walking down the planes.
 */
#include "outside_fill.h"

#include <deque>

#include "leaf_portals.h"

namespace mapc {
namespace {

bool passable(Contents c) { return c != Contents::Solid && c != Contents::Sky; }

}  // namespace

int leaf_at(const Tree& tree, const PlaneSet& planes, Vec3 p) {
    int ref = tree.root;
    // Negative references are leaves; a point lying exactly on a plane goes to the front child.
    while (ref >= 0) {
        const TreeNode& node = tree.nodes[static_cast<size_t>(ref)];
        ref = node.children[planes[node.plane].distance_to(p) >= 0 ? 0 : 1];
    }
    return leaf_of(ref);
}

FillResult fill_outside(Tree& tree, const PlaneSet& planes, const std::vector<Vec3>& entity_origins) {
    FillResult result;
    // With no entities, or a root that is already a leaf reference, nothing is filled and no leak
    // is reported.
    if (entity_origins.empty() || tree.root < 0) return result;

    std::vector<std::vector<int>> neighbours(tree.leaves.size());
    for_each_leaf_portal(tree, planes, passable, [&](const Winding&, const Plane&, int front_leaf, int back_leaf) {
        neighbours[static_cast<size_t>(front_leaf)].push_back(back_leaf);
        neighbours[static_cast<size_t>(back_leaf)].push_back(front_leaf);
    });

    std::vector<char> reached(tree.leaves.size(), 0);
    std::vector<int> came_from(tree.leaves.size(), -1);
    bool any_start = false;
    for (const Vec3& origin : entity_origins) {
        const int start = leaf_at(tree, planes, origin);
        // An origin in a leaf that an earlier flood already covered adds nothing, and an origin
        // inside solid or sky starts no flood.
        if (reached[static_cast<size_t>(start)] || !passable(tree.leaves[static_cast<size_t>(start)].contents)) continue;
        any_start = true;
        std::deque<int> queue{start};
        reached[static_cast<size_t>(start)] = 1;
        while (!queue.empty()) {
            const int leaf = queue.front();
            queue.pop_front();
            if (tree.leaves[static_cast<size_t>(leaf)].touches_box) {
                result.leaked = true;
                result.leak_entity = origin;
                // Walks came_from back to the start leaf, whose entry stays -1, inserting at the
                // front so the path runs from the entity to the outside, one bounds centre per
                // leaf.
                for (int at = leaf; at >= 0; at = came_from[static_cast<size_t>(at)]) {
                    const Bounds& b = tree.leaves[static_cast<size_t>(at)].bounds;
                    result.leak_path.insert(result.leak_path.begin(), (b.mins + b.maxs) * 0.5);
                }
                return result;
            }
            for (int next : neighbours[static_cast<size_t>(leaf)]) {
                if (reached[static_cast<size_t>(next)]) continue;
                reached[static_cast<size_t>(next)] = 1;
                came_from[static_cast<size_t>(next)] = leaf;
                queue.push_back(next);
            }
        }
    }
    if (!any_start) {  // every entity sits in solid: keep everything
        result.all_in_solid = true;
        return result;
    }
    // Every passable leaf reached from some entity stays open; the remaining passable leaves are
    // the void and become solid.
    for (size_t i = 0; i < tree.leaves.size(); ++i) {
        if (reached[i] || !passable(tree.leaves[i].contents)) continue;
        tree.leaves[i].contents = Contents::Solid;
        ++result.filled_leaves;
    }
    return result;
}

}  // namespace mapc
