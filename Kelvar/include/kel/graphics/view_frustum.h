#pragma once
// The six planes of a camera's view volume, for rejecting boxes that lie wholly
// outside it.
#include <limits>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace kel {

struct ViewFrustum {
    // Inside where dot(plane.xyz, p) + plane.w >= 0; normals have unit length.
    glm::vec4 planes[6]{};
    // Boxes wholly farther than `reach` from `eye` lie outside too (the view ends
    // there, as in fog that is solid from that distance on); infinite: no limit.
    glm::vec3 eye{0.0f};
    float reach = std::numeric_limits<float>::infinity();

    // The volume that projection * view maps into the clip cube (depth -w..w).
    static ViewFrustum from_view_projection(const glm::mat4& view_projection);

    // True when the box lies wholly outside one plane, or beyond the reach, by
    // more than `margin` units.
    bool box_outside(const glm::vec3& mins, const glm::vec3& maxs, float margin = 0.0f) const;
};

// World box of a local box under an affine transform.
void transform_box(const glm::mat4& transform, const glm::vec3& mins, const glm::vec3& maxs, glm::vec3& out_mins,
                   glm::vec3& out_maxs);

}  // namespace kel
