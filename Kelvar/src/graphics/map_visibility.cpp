#include "kel/graphics/map_visibility.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "kel/formats/bsp_layout.h"

namespace kel {
namespace {

// Boxes are tested a unit wider than they are, so rounding in the planes never
// drops a face at the edge of the view.
constexpr float kFrustumMargin = 1.0f;
constexpr float kPlaneMargin = 0.01f;

void mark_every_leaf(const MapCullTree& tree, VisibleSet& out) {
    out.everything = true;
    out.leaves.assign(tree.leaves.size(), 1);
}

// Whether the camera's leaf limits what it sees through its row; fills out.row.
bool camera_row(const MapCullTree& tree, std::int32_t leaf, VisibleSet& out) {
    const std::int32_t offset = tree.leaves[std::size_t(leaf)].visibility_offset;
    if (offset < 0 || tree.visibility.empty()) return false;
    if (!decompress_visibility_row(tree, offset, out.row)) return false;
    out.row[std::size_t(leaf)] = 1;  // a leaf always sees itself
    return true;
}

}  // namespace

std::int32_t find_leaf(const MapCullTree& tree, const glm::vec3& point) {
    if (!tree.usable()) return 0;
    std::int32_t index = tree.head_node;
    while (index >= 0) {
        const CullNode& node = tree.nodes[std::size_t(index)];
        index = node.children[glm::dot(node.normal, point) - node.distance >= 0.0f ? 0 : 1];
    }
    return ~index;
}

bool decompress_visibility_row(const MapCullTree& tree, std::int32_t offset, std::vector<std::uint8_t>& leaf_visible) {
    leaf_visible.assign(tree.leaves.size(), 0);
    const std::uint64_t row_bytes = (std::uint64_t(tree.row_leaves) + 7) / 8;
    std::uint64_t in = std::uint64_t(offset);
    std::uint64_t byte = 0;
    while (byte < row_bytes) {
        if (in >= tree.visibility.size()) return false;
        const std::uint8_t bits = tree.visibility[in++];
        if (bits == 0) {
            if (in >= tree.visibility.size()) return false;
            byte += tree.visibility[in++];
            continue;
        }
        for (std::uint32_t bit = 0; bit < 8; ++bit) {
            const std::uint64_t leaf = byte * 8 + bit + 1;
            if ((bits >> bit) & 1u && leaf <= tree.row_leaves && leaf < leaf_visible.size()) leaf_visible[leaf] = 1;
        }
        ++byte;
    }
    return true;
}

namespace {

// Starts a new walk over the stamps; a wrapped counter forgets every old one.
void begin_walk(const MapCullTree& tree, VisibleSet& out) {
    out.face_wanted.resize(tree.face_count(), 0);
    out.face_taken.resize(tree.face_count(), 0);
    out.node_marked.resize(tree.nodes.size(), 0);
    if (++out.walk == 0) {
        std::fill(out.face_wanted.begin(), out.face_wanted.end(), 0u);
        std::fill(out.face_taken.begin(), out.face_taken.end(), 0u);
        std::fill(out.node_marked.begin(), out.node_marked.end(), 0u);
        out.walk = 1;
    }
}

// Marks the leaves in the camera's row that lie in the frustum, the faces they
// list and the nodes above them.
void mark_visible_leaves(const MapCullTree& tree, const ViewFrustum& frustum, bool by_row, VisibleSet& out) {
    out.leaves.assign(tree.leaves.size(), 0);
    out.wanted.clear();
    for (std::size_t index = 1; index < tree.leaves.size(); ++index) {
        const CullLeaf& leaf = tree.leaves[index];
        if (leaf.parent < 0 || (by_row && !out.row[index])) continue;  // not in the world, or not seen
        if (frustum.box_outside(leaf.mins, leaf.maxs, kFrustumMargin)) continue;
        out.leaves[index] = 1;
        for (std::int32_t node = leaf.parent; node >= 0 && out.node_marked[std::size_t(node)] != out.walk;
             node = tree.nodes[std::size_t(node)].parent) {
            out.node_marked[std::size_t(node)] = out.walk;
        }
        for (std::uint32_t m = 0; m < leaf.mark_count; ++m) {
            const std::uint32_t face = tree.mark_faces[leaf.first_mark + m];
            if (out.face_wanted[face] == out.walk) continue;
            out.face_wanted[face] = out.walk;
            out.wanted.push_back(face);
        }
    }
}

}  // namespace

void collect_visible_faces(const MapCullTree& tree, const glm::vec3& camera, const ViewFrustum* frustum,
                           VisibleSet& out) {
    out.faces.clear();
    out.everything = false;
    begin_walk(tree, out);
    out.camera_leaf = find_leaf(tree, camera);
    if (!tree.usable()) {
        mark_every_leaf(tree, out);
        for (std::uint32_t f = 0; f < tree.world_face_count; ++f) out.faces.push_back(tree.world_first_face + f);
        return;
    }

    // In solid or outside the map the rows say nothing: draw everything.
    const CullLeaf& camera_leaf = tree.leaves[std::size_t(out.camera_leaf)];
    if (out.camera_leaf == 0 || camera_leaf.contents == bsp::CONTENTS_SOLID) frustum = nullptr;
    if (frustum) {
        mark_visible_leaves(tree, *frustum, camera_row(tree, out.camera_leaf, out), out);
    } else {
        mark_every_leaf(tree, out);
    }
    const bool skip_unmarked_nodes = frustum && tree.single_parents;

    auto take_face = [&](std::uint32_t face) {
        if (face < tree.world_first_face || face - tree.world_first_face >= tree.world_face_count) return;
        if (out.face_taken[face] == out.walk) return;
        if (frustum) {
            // Faces no leaf lists have no leaf to be culled with.
            if (out.face_wanted[face] != out.walk && tree.listed_by_leaf[face]) return;
            if (frustum->box_outside(tree.face_mins[face], tree.face_maxs[face], kFrustumMargin)) return;
        }
        out.face_taken[face] = out.walk;
        out.faces.push_back(face);
    };

    out.pending.clear();
    out.pending.emplace_back(tree.head_node, false);
    while (!out.pending.empty()) {
        const auto [index, its_faces] = out.pending.back();
        out.pending.pop_back();
        if (index < 0) continue;  // leaves hold no faces of their own
        const CullNode& node = tree.nodes[std::size_t(index)];
        if (its_faces) {
            for (std::uint32_t f = 0; f < node.face_count; ++f) take_face(node.first_face + f);
            continue;
        }
        if (skip_unmarked_nodes && out.node_marked[std::size_t(index)] != out.walk) continue;
        if (frustum && frustum->box_outside(node.mins, node.maxs, kFrustumMargin)) continue;
        const int near_side = glm::dot(node.normal, camera) - node.distance >= 0.0f ? 0 : 1;
        out.pending.emplace_back(node.children[1 - near_side], false);
        out.pending.emplace_back(index, true);
        out.pending.emplace_back(node.children[near_side], false);  // taken first
    }
    // Faces on no node of the world, then (from a damaged tree) faces a
    // visible leaf lists that the walk did not reach.
    for (const std::uint32_t face : tree.faces_off_nodes) take_face(face);
    if (frustum) {
        for (const std::uint32_t face : out.wanted) take_face(face);
    } else {
        for (std::uint32_t f = 0; f < tree.world_face_count; ++f) take_face(tree.world_first_face + f);
    }
}

bool box_touches_visible_leaf(const MapCullTree& tree, const VisibleSet& visible, const glm::vec3& mins,
                              const glm::vec3& maxs) {
    if (visible.everything || !tree.usable()) return true;
    std::vector<std::int32_t> pending{tree.head_node};
    const glm::vec3 centre = (mins + maxs) * 0.5f;
    const glm::vec3 half = (maxs - mins) * 0.5f;
    while (!pending.empty()) {
        const std::int32_t index = pending.back();
        pending.pop_back();
        if (index < 0) {
            const std::size_t leaf = std::size_t(~index);
            if (leaf < visible.leaves.size() && visible.leaves[leaf]) return true;
            continue;
        }
        const CullNode& node = tree.nodes[std::size_t(index)];
        const float distance = glm::dot(node.normal, centre) - node.distance;
        const float reach = glm::dot(glm::abs(node.normal), half) + kPlaneMargin;
        if (distance + reach >= 0.0f) pending.push_back(node.children[0]);
        if (distance - reach < 0.0f) pending.push_back(node.children[1]);
    }
    return false;
}

}  // namespace kel
