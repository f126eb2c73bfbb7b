#pragma once
// What of a map the camera may see: its leaf, that leaf's row of the
// visibility data, and the faces of the visible leaves that lie in view, in
// front-to-back order of the tree.
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "kel/graphics/map_cull_tree.h"
#include "kel/graphics/view_frustum.h"

namespace kel {

struct VisibleSet {
    // Faces to draw, nearest first along the tree; each once.
    std::vector<std::uint32_t> faces;
    // One flag per leaf: the leaf may show a pixel (in the camera's row and in view).
    std::vector<std::uint8_t> leaves;
    // Every leaf counts as visible: culling is off, the camera is in solid or
    // outside the map, or the map has no usable tree.
    bool everything = false;
    std::int32_t camera_leaf = -1;

    // Scratch kept between frames: the walk that last wanted or took each face
    // and marked each node.
    std::uint32_t walk = 0;
    std::vector<std::uint32_t> face_wanted;
    std::vector<std::uint32_t> face_taken;
    std::vector<std::uint32_t> node_marked;
    std::vector<std::uint32_t> wanted;
    std::vector<std::pair<std::int32_t, bool>> pending;
    std::vector<std::uint8_t> row;
};

// The leaf that holds the point (0, the solid leaf, when the map has no tree).
std::int32_t find_leaf(const MapCullTree& tree, const glm::vec3& point);

// One flag per leaf from the row at `offset` (run-length form: a zero byte is
// followed by a count of zero bytes). False when the row runs past the data.
bool decompress_visibility_row(const MapCullTree& tree, std::int32_t offset, std::vector<std::uint8_t>& leaf_visible);

// Fills `out` for a camera at `camera`. With a frustum, only faces that a leaf
// in the camera's row lists and that lie in the frustum are taken; without one
// (culling off) every face of the world is. Faces come in the order of the
// tree walk from the camera (each node's near side, its own faces, its far
// side), so the culled list is the full list with faces left out.
void collect_visible_faces(const MapCullTree& tree, const glm::vec3& camera, const ViewFrustum* frustum,
                           VisibleSet& out);

// True when the box touches a leaf marked visible (always, when everything is).
bool box_touches_visible_leaf(const MapCullTree& tree, const VisibleSet& visible, const glm::vec3& mins,
                              const glm::vec3& maxs);

}  // namespace kel
