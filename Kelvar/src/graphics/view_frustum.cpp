/*
 * Culls axis-aligned boxes against a view frustum. from_view_projection extracts six normalised
 * planes from a combined matrix. transform_box turns a local box into a world-space box enclosing
 * the transformed one. box_outside rejects a box by its distance from the eye when reach is
 * finite, and then against the planes.
 */
#include "kel/graphics/view_frustum.h"

#include <cmath>
#include <limits>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace kel {

ViewFrustum ViewFrustum::from_view_projection(const glm::mat4& m) {
    // Rows of the matrix (glm stores columns).
    glm::vec4 row[4];
    for (int r = 0; r < 4; ++r) row[r] = glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]);
    ViewFrustum frustum;
    // The planes are left, right, bottom, top, near and far: sums and differences of the fourth
    // row with the others, with near assuming the -1..1 depth range.
    const glm::vec4 raw[6] = {row[3] + row[0], row[3] - row[0], row[3] + row[1],
                              row[3] - row[1], row[3] + row[2], row[3] - row[2]};
    for (int i = 0; i < 6; ++i) {
        const float length = glm::length(glm::vec3(raw[i]));
        // A degenerate matrix gives a plane that rejects nothing.
        frustum.planes[i] = length > 0.0f && std::isfinite(length) ? raw[i] / length : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    return frustum;
}

bool ViewFrustum::box_outside(const glm::vec3& mins, const glm::vec3& maxs, float margin) const {
    if (reach < std::numeric_limits<float>::infinity()) {
        // The box's nearest point to the eye.
        const glm::vec3 gap = glm::max(glm::max(mins - eye, eye - maxs), glm::vec3(0.0f));
        const float limit = reach + margin;
        if (glm::dot(gap, gap) > limit * limit) return true;
    }
    for (const glm::vec4& plane : planes) {
        // The box corner farthest along the plane's normal.
        const glm::vec3 corner(plane.x >= 0.0f ? maxs.x : mins.x, plane.y >= 0.0f ? maxs.y : mins.y,
                               plane.z >= 0.0f ? maxs.z : mins.z);
        // If even the farthest corner lies behind the plane by more than margin, the whole box
        // does.
        if (glm::dot(glm::vec3(plane), corner) + plane.w < -margin) return true;
    }
    return false;
}

void transform_box(const glm::mat4& transform, const glm::vec3& mins, const glm::vec3& maxs, glm::vec3& out_mins,
                   glm::vec3& out_maxs) {
    const glm::vec3 centre = (mins + maxs) * 0.5f;
    const glm::vec3 half = (maxs - mins) * 0.5f;
    const glm::vec3 world_centre = glm::vec3(transform * glm::vec4(centre, 1.0f));
    glm::vec3 world_half(0.0f);
    for (int axis = 0; axis < 3; ++axis) {
        // Each world half extent sums the absolute matrix entries times the local half extents; a
        // 90 degree turn about z swaps the x and y extents.
        for (int k = 0; k < 3; ++k) world_half[axis] += std::fabs(transform[k][axis]) * half[k];
    }
    out_mins = world_centre - world_half;
    out_maxs = world_centre + world_half;
}

}  // namespace kel
