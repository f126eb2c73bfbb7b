#pragma once
// The parts of a compiled map's tree that decide what the camera can see: the
// drawing hull's nodes, the leaves with the faces they touch, and the
// visibility rows. Indices are 32-bit and bounds are floats whatever the file
// layout was, and every index has been checked, so walking the tree never
// leaves its arrays.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace kel {

class BspResource;

struct CullNode {
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    // >= 0: a node; < 0: the leaf ~child.
    std::int32_t children[2]{0, 0};
    std::int32_t parent = -1;
    // The faces that lie on this node's plane.
    std::uint32_t first_face = 0;
    std::uint32_t face_count = 0;
    // Covers every leaf below and every face those leaves touch.
    glm::vec3 mins{0.0f}, maxs{0.0f};
};

struct CullLeaf {
    std::int32_t contents = 0;
    // Offset of the leaf's row in the visibility data; -1: no row (sees every leaf).
    std::int32_t visibility_offset = -1;
    std::int32_t parent = -1;
    std::uint32_t first_mark = 0;
    std::uint32_t mark_count = 0;
    glm::vec3 mins{0.0f}, maxs{0.0f};
};

struct MapCullTree {
    std::vector<CullNode> nodes;
    std::vector<CullLeaf> leaves;
    // The faces each leaf touches: leaf.mark_count entries from leaf.first_mark.
    std::vector<std::uint32_t> mark_faces;
    // The world's faces; those that no leaf lists (drawn whenever they lie in
    // view, since no leaf can vouch for them); those on no node of the world
    // (drawn after the walk).
    std::uint32_t world_first_face = 0;
    std::uint32_t world_face_count = 0;
    std::vector<std::uint8_t> listed_by_leaf;
    std::vector<std::uint32_t> faces_off_nodes;
    // Every leaf but the solid one hangs under a single node, so marking a
    // leaf's ancestors finds every path to it.
    bool single_parents = true;
    // Box of each face of the map (empty boxes for faces not in the world).
    std::vector<glm::vec3> face_mins, face_maxs;
    std::vector<std::uint8_t> visibility;
    // Leaves 1..row_leaves have a bit in each row.
    std::uint32_t row_leaves = 0;
    // The world's first node; -1 when the map has no usable tree.
    std::int32_t head_node = -1;

    bool usable() const { return head_node >= 0; }
    std::size_t face_count() const { return face_mins.size(); }
};

// Copies the world's drawing tree out of a loaded map. A tree whose indices
// point outside their arrays, or that revisits a node, is refused with a logged
// error and the result is left unusable (the renderer then draws every face).
// `name` labels the messages.
bool build_map_cull_tree(const BspResource& map, const std::string& name, MapCullTree& tree);

}  // namespace kel
