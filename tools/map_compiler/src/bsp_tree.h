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
    Winding portal;  // the node's plane within its volume: the opening between its two sides
};

struct TreeLeaf {
    Contents contents = Contents::Empty;
    Bounds bounds;
    bool touches_box = false;  // borders the space around the model's box
};

struct Tree {
    std::vector<TreeNode> nodes;
    std::vector<TreeLeaf> leaves;
    int root = 0;  // child reference
};

// Builds the tree. Every face ends up on exactly one node; leaves are convex regions whose
// contents come from the brushes they lie in.
// max_candidates: how many of a node's planes (those with the most faces on them) are scored.
Tree build_tree(std::vector<FaceFragment> faces, const std::vector<Brush>& brushes, const PlaneSet& planes,
                const Bounds& model_bounds, size_t max_candidates = 48);

// Joins every node whose two sides are solid (after the outside fill) into one solid leaf, and
// lays the remaining nodes and leaves out again in depth-first order. Faces of joined nodes are
// seen from no open leaf and are dropped with them. Returns the number of nodes removed.
size_t prune_solid(Tree& tree);

// Convex volume as a set of outward-facing polygons.
struct Volume {
    struct Side {
        Plane plane;
        Winding winding;
        bool box = false;  // one of the starting box's sides
    };
    std::vector<Side> sides;
    static Volume box(const Bounds& b);
    // Splits by a plane; `cap` receives the plane's polygon inside the volume (may be empty).
    void split(const Plane& plane, Volume& front, Volume& back, Winding& cap) const;
    Bounds bounds() const;
    bool empty() const { return sides.empty(); }
    Vec3 interior_point() const;
};

}  // namespace mapc
