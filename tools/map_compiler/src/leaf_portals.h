#pragma once
// The openings between neighbouring leaves of a tree: each node's plane within its volume, cut
// into the pieces that separate one leaf on its front from one leaf on its back.
#include <functional>
#include <utility>
#include <vector>

#include "bsp_tree.h"
#include "portal_file.h"

namespace mapc {

// Splits a polygon down the subtree at ref; each piece lands in one leaf.
void split_into_leaves(const Tree& tree, const PlaneSet& planes, int ref, const Winding& w,
                       std::vector<std::pair<Winding, int>>& out);

// Calls visit(piece, plane, front_leaf, back_leaf) for every opening between two leaves whose
// contents both pass `open`; the piece lies on the node's plane, whose front faces front_leaf.
void for_each_leaf_portal(const Tree& tree, const PlaneSet& planes, const std::function<bool(Contents)>& open,
                          const std::function<void(const Winding&, const Plane&, int, int)>& visit);

// The portal file of a model's tree (solid leaves removed, as written): leaves are numbered in
// the order the compiled map lists its open leaves. Solid and sky leaves have no openings.
PortalFile tree_portal_file(const Tree& tree, const PlaneSet& planes);

}  // namespace mapc
