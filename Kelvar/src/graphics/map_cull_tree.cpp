// Copies the drawing tree out of a loaded map and checks it once, so that the
// per-frame walks can index without checks.
#include "kel/graphics/map_cull_tree.h"

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <limits>

#include <glm/common.hpp>

#include "kel/core/log.h"
#include "kel/resources/bsp_resource.h"

namespace kel {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

glm::vec3 to_vec3(const float v[3]) { return glm::vec3(v[0], v[1], v[2]); }

// Each face gets the box of the vertices on its edges. A face with no edges keeps mins at
// +infinity and maxs at -infinity, an empty box that later min/max merges leave unchanged.
void compute_face_boxes(const BspResource& map, MapCullTree& tree) {
    tree.face_mins.assign(map.m_num_faces, glm::vec3(kInfinity));
    tree.face_maxs.assign(map.m_num_faces, glm::vec3(-kInfinity));
    // The reader has checked every face's surface edges and every edge's vertices.
    for (std::uint64_t f = 0; f < map.m_num_faces; ++f) {
        const bsp::Face& face = map.m_faces[f];
        for (std::int32_t j = 0; j < face.edge_count; ++j) {
            const std::int32_t e = map.m_ledges[std::uint64_t(face.first_edge) + j];
            // A negative surface-edge index marks a reversed edge, and only its size picks the
            // edge. It is widened to 64 bits before negation so that the most negative int32
            // cannot overflow.
            const bsp::Edge& edge = map.m_edges[e < 0 ? -std::int64_t(e) : std::int64_t(e)];
            for (const auto v : edge.v) {
                const glm::vec3 p(map.m_vertices[v].x, map.m_vertices[v].y, map.m_vertices[v].z);
                tree.face_mins[f] = glm::min(tree.face_mins[f], p);
                tree.face_maxs[f] = glm::max(tree.face_maxs[f], p);
            }
        }
    }
}

// Returns false, with an error logged, if a mark surface names a face that does not exist or a
// leaf's range runs past the mark list.
bool copy_leaves(const BspResource& map, MapCullTree& tree, const char* path) {
    tree.leaves.resize(map.m_num_leaves);
    // All mark faces are checked here at once, so the per-leaf loop below can index the face boxes
    // without further checks.
    tree.mark_faces.assign(map.m_lfaces.begin(), map.m_lfaces.begin() + std::ptrdiff_t(map.m_num_lfaces));
    for (const std::uint32_t face : tree.mark_faces) {
        if (face >= map.m_num_faces) {
            log_format(LOG_ERROR, "[%s] a mark surface names face %u of %" PRIu64 "; the map is drawn without culling",
                       path, face, map.m_num_faces);
            return false;
        }
    }
    std::uint64_t rowless = 0;
    for (std::uint64_t i = 0; i < map.m_num_leaves; ++i) {
        const bsp::Leaf& in = map.m_leaves[i];
        CullLeaf& leaf = tree.leaves[i];
        leaf.contents = in.contents;
        leaf.first_mark = in.first_mark_surface;
        leaf.mark_count = in.mark_surface_count;
        // The sum is done in 64 bits so that a huge first_mark plus count cannot wrap past the
        // check.
        if (std::uint64_t(leaf.first_mark) + leaf.mark_count > tree.mark_faces.size()) {
            log_format(LOG_ERROR, "[%s] leaf %" PRIu64 " lists mark surfaces past the end of their lump; "
                       "the map is drawn without culling", path, i);
            return false;
        }
        leaf.visibility_offset = in.vis_offset;
        // A negative offset is kept as it is; only an offset at or past the end of the visibility
        // data is replaced.
        if (in.vis_offset >= 0 && std::uint64_t(in.vis_offset) >= map.m_num_visilist) {
            leaf.visibility_offset = -1;  // sees every leaf
            ++rowless;
        }
        // The file's box, widened to every face the leaf touches: faces are then
        // never culled for a rounded box.
        leaf.mins = glm::min(to_vec3(in.mins), to_vec3(in.maxs));
        leaf.maxs = glm::max(to_vec3(in.mins), to_vec3(in.maxs));
        for (std::uint32_t m = 0; m < leaf.mark_count; ++m) {
            const std::uint32_t face = tree.mark_faces[leaf.first_mark + m];
            leaf.mins = glm::min(leaf.mins, tree.face_mins[face]);
            leaf.maxs = glm::max(leaf.maxs, tree.face_maxs[face]);
        }
    }
    if (rowless > 0) {
        log_format(LOG_WARNING, "[%s] %" PRIu64 " leaves point past the visibility data; they see every leaf", path,
                   rowless);
    }
    return true;
}

// Copies the nodes below the head, checking that every child exists and that no
// node is reached twice (a loop would never end). Boxes are filled bottom-up.
bool copy_nodes(const BspResource& map, MapCullTree& tree, std::int32_t head, const char* path) {
    tree.nodes.resize(map.m_num_nodes);
    std::vector<std::uint8_t> reached(map.m_num_nodes, 0);
    std::vector<std::int32_t> preorder;
    // An explicit stack instead of recursion means a deep tree cannot overflow the call stack.
    std::vector<std::int32_t> pending{head};
    auto fail = [&](const char* what, std::int64_t index) {
        log_format(LOG_ERROR, "[%s] node %" PRId64 " %s; the map is drawn without culling", path, index, what);
        return false;
    };
    while (!pending.empty()) {
        const std::int32_t index = pending.back();
        pending.pop_back();
        // A second visit means two parents share a child or the tree has a cycle, and either one
        // fails the whole copy.
        if (reached[std::size_t(index)]) return fail("is reached twice in the tree", index);
        reached[std::size_t(index)] = 1;
        preorder.push_back(index);
        const bsp::Node& in = map.m_nodes[index];
        // The plane index is checked before the plane is read.
        if (in.plane < 0 || std::uint64_t(in.plane) >= map.m_num_planes) return fail("names a missing plane", index);
        CullNode& node = tree.nodes[std::size_t(index)];
        const bsp::Plane& plane = map.m_planes[in.plane];
        node.normal = glm::vec3(plane.normal[0], plane.normal[1], plane.normal[2]);
        node.distance = plane.distance;
        node.first_face = in.first_face;
        node.face_count = in.face_count;
        if (std::uint64_t(node.first_face) + node.face_count > map.m_num_faces)
            return fail("lists faces past the end of their lump", index);
        for (int side = 0; side < 2; ++side) {
            const std::int32_t child = in.children[side];
            node.children[side] = child;
            // Leaf children are stored as ~index, so -1 is leaf 0 and -2 is leaf 1.
            if (child >= 0) {
                if (std::uint64_t(child) >= map.m_num_nodes) return fail("has a missing child node", index);
                tree.nodes[std::size_t(child)].parent = index;
                pending.push_back(child);
            } else if (std::uint64_t(~child) >= map.m_num_leaves) {
                return fail("has a missing child leaf", index);
            } else {
                CullLeaf& leaf = tree.leaves[std::size_t(~child)];
                // A leaf other than leaf 0 that already has a parent clears single_parents. Leaf 0
                // may be shared freely.
                if (leaf.parent >= 0 && ~child != 0) tree.single_parents = false;
                leaf.parent = index;
            }
        }
    }
    // Reverse preorder visits every child before its parent, so the child boxes are final by the
    // time a node merges them.
    for (auto it = preorder.rbegin(); it != preorder.rend(); ++it) {
        CullNode& node = tree.nodes[std::size_t(*it)];
        node.mins = glm::vec3(kInfinity);
        node.maxs = glm::vec3(-kInfinity);
        for (const std::int32_t child : node.children) {
            const glm::vec3& lo = child >= 0 ? tree.nodes[std::size_t(child)].mins : tree.leaves[std::size_t(~child)].mins;
            const glm::vec3& hi = child >= 0 ? tree.nodes[std::size_t(child)].maxs : tree.leaves[std::size_t(~child)].maxs;
            node.mins = glm::min(node.mins, lo);
            node.maxs = glm::max(node.maxs, hi);
        }
        // The node's own faces are added as well, since they may lie outside both children's
        // boxes.
        for (std::uint32_t f = node.first_face; f < node.first_face + node.face_count; ++f) {
            node.mins = glm::min(node.mins, tree.face_mins[f]);
            node.maxs = glm::max(node.maxs, tree.face_maxs[f]);
        }
    }
    return true;
}

}  // namespace

bool build_map_cull_tree(const BspResource& map, const std::string& name, MapCullTree& tree) {
    // Resetting first means a failed build leaves no data from an earlier map.
    tree = MapCullTree{};
    const char* path = name.c_str();
    // Face boxes are built before any early return, so they exist even when no tree is built.
    compute_face_boxes(map, tree);
    if (map.m_num_models == 0) return false;
    // Without a usable tree the world's faces are still drawn, all of them.
    const bsp::Model& world = map.m_models[0];
    tree.world_first_face = std::uint32_t(world.first_face);
    tree.world_face_count = std::uint32_t(world.face_count);
    if (map.m_num_nodes == 0 || map.m_num_leaves == 0) return false;
    const std::int32_t head = world.head_nodes[0];
    if (head < 0 || std::uint64_t(head) >= map.m_num_nodes) {
        log_format(LOG_ERROR, "[%s] the world's head node %d does not exist; the map is drawn without culling", path,
                   head);
        return false;
    }
    // A failed leaf or node copy clears all three tables, so nothing half-built is left for the
    // frame walks.
    if (!copy_leaves(map, tree, path) || !copy_nodes(map, tree, head, path)) {
        tree.nodes.clear();
        tree.leaves.clear();
        tree.mark_faces.clear();
        return false;
    }
    tree.visibility.assign(map.m_visilist.begin(), map.m_visilist.begin() + std::ptrdiff_t(map.m_num_visilist));
    const std::uint64_t leaves_with_bits = map.m_num_leaves - 1;  // leaf 0, the solid leaf, has no bit
    // A positive visible_leaves caps the row length, but never above the bits available. For
    // example, 500 leaves with visible_leaves 600 give 499.
    tree.row_leaves = std::uint32_t(world.visible_leaves > 0 ? std::min<std::uint64_t>(std::uint64_t(world.visible_leaves), leaves_with_bits)
                                                             : leaves_with_bits);
    tree.listed_by_leaf.assign(map.m_num_faces, 0);
    // Flags every face that some leaf lists; a face listed twice just sets the flag again.
    for (const std::uint32_t face : tree.mark_faces) tree.listed_by_leaf[face] = 1;
    std::vector<std::uint8_t> on_node(map.m_num_faces, 0);
    // Flags the faces held directly in a node's face range.
    for (const CullNode& node : tree.nodes) {
        for (std::uint32_t f = 0; f < node.face_count; ++f) on_node[node.first_face + f] = 1;
    }
    for (std::uint32_t f = tree.world_first_face; f < tree.world_first_face + tree.world_face_count; ++f) {
        // World faces that appear in no node's range go into their own list, since walking the
        // node ranges would not reach them.
        if (!on_node[f]) tree.faces_off_nodes.push_back(f);
    }
    // The head is set last, only after every table has been filled.
    tree.head_node = head;
    return true;
}

}  // namespace kel
