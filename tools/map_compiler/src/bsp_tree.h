#pragma once
// Binary space partition of one model, split along the planes of its visible faces.
#include <vector>

#include "brush.h"
#include "csg.h"

namespace mapc {

// Child reference: >= 0 a node index, < 0 the leaf -(ref + 1).
inline int leaf_ref(int leaf) { return -leaf - 1; }
inline int leaf_of(int ref) { return -ref - 1; }

struct TreeNode {
    int plane = 0;  // canonical (even) plane index
    int children[2] = {0, 0};  // front, back
    std::vector<FaceFragment> faces;  // faces lying on the node's plane
    Bounds bounds;
};

struct TreeLeaf {
    Contents contents = Contents::Empty;
    Bounds bounds;
};

struct Tree {
    std::vector<TreeNode> nodes;
    std::vector<TreeLeaf> leaves;
    int root = 0;  // child reference
};

// Builds the tree. Every face ends up on exactly one node; leaves are convex regions whose
// contents come from the brushes they lie in.
Tree build_tree(std::vector<FaceFragment> faces, const std::vector<Brush>& brushes, const PlaneSet& planes,
                const Bounds& model_bounds);

// Convex volume as a set of outward-facing polygons.
struct Volume {
    std::vector<std::pair<Plane, Winding>> sides;
    static Volume box(const Bounds& b);
    void split(const Plane& plane, Volume& front, Volume& back) const;
    Bounds bounds() const;
    bool empty() const { return sides.empty(); }
    Vec3 interior_point() const;
};

}  // namespace mapc
