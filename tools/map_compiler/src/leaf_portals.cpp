/*
 * Cuts each node's portal polygon into openings that each lie between two single leaves.
 * split_into_leaves walks a polygon down a subtree and splits it wherever it crosses a node's
 * plane. for_each_leaf_portal runs the polygon down the node's front child, then runs each
 * surviving piece down the back child. tree_portal_file numbers the non-solid leaves and turns
 * every opening between two open leaves into a portal facing its front leaf.
 */
#include "leaf_portals.h"

#include <algorithm>

namespace mapc {

void split_into_leaves(const Tree& tree, const PlaneSet& planes, int ref, const Winding& w,
                       std::vector<std::pair<Winding, int>>& out) {
    // A non-negative ref is a node index; the walk ends at a leaf reference, which leaf_of
    // converts for the output.
    while (ref >= 0) {
        const TreeNode& node = tree.nodes[static_cast<size_t>(ref)];
        const Plane& p = planes[node.plane];
        const Side side = classify(w, p);
        if (side == Side::Cross) {
            Winding f, b;
            split_winding(w, p, f, b);
            if (!f.empty()) split_into_leaves(tree, planes, node.children[0], f, out);
            if (!b.empty()) split_into_leaves(tree, planes, node.children[1], b, out);
            return;
        }
        // A polygon lying on the node's plane follows the front child, the same as one in front of
        // it.
        ref = node.children[side == Side::Back ? 1 : 0];
    }
    out.emplace_back(w, leaf_of(ref));
}

void for_each_leaf_portal(const Tree& tree, const PlaneSet& planes, const std::function<bool(Contents)>& open,
                          const std::function<void(const Winding&, const Plane&, int, int)>& visit) {
    std::vector<std::pair<Winding, int>> fronts, backs;
    for (const TreeNode& node : tree.nodes) {
        if (node.portal.empty()) continue;
        fronts.clear();
        split_into_leaves(tree, planes, node.children[0], node.portal, fronts);
        for (const auto& [piece, front_leaf] : fronts) {
            // The front leaf is checked first, so a closed front leaf skips the split down the
            // back subtree.
            if (!open(tree.leaves[static_cast<size_t>(front_leaf)].contents)) continue;
            backs.clear();
            split_into_leaves(tree, planes, node.children[1], piece, backs);
            for (const auto& [bit, back_leaf] : backs) {
                if (!open(tree.leaves[static_cast<size_t>(back_leaf)].contents)) continue;
                visit(bit, planes[node.plane], front_leaf, back_leaf);
            }
        }
    }
}

PortalFile tree_portal_file(const Tree& tree, const PlaneSet& planes) {
    PortalFile file;
    std::vector<int> visible_leaf(tree.leaves.size(), -1);
    for (size_t i = 0; i < tree.leaves.size(); ++i)
        if (tree.leaves[i].contents != Contents::Solid) visible_leaf[i] = file.leaf_count++;
    const auto open = [](Contents c) { return c != Contents::Solid && c != Contents::Sky; };
    for_each_leaf_portal(tree, planes, open, [&](const Winding& piece, const Plane& plane, int front_leaf, int back_leaf) {
        Winding w = piece;
        if (!clean_winding(w)) return;
        LeafPortal p;
        p.leaves[0] = visible_leaf[static_cast<size_t>(front_leaf)];
        p.leaves[1] = visible_leaf[static_cast<size_t>(back_leaf)];
        // Readers take the side from the points' order: keep it facing the front leaf.
        if (dot(winding_plane(w).normal, plane.normal) < 0) std::reverse(w.begin(), w.end());
        p.winding = std::move(w);
        file.portals.push_back(std::move(p));
    });
    return file;
}

}  // namespace mapc
