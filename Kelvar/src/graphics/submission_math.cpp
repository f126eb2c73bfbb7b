/*
 * Per-object math for building draw submissions: model matrices, draw-distance tests,
 * camera-facing sprite rotations, UI depth, screen-space sprite quads, debug axis lines and
 * shadow-map slot assignment. The functions are independent and keep no state of their own. The
 * only value carried between calls is the shadow caster count that the caller passes into
 * shadow_index_for.
 */
#include "kel/graphics/submission_math.h"
#include "kel/graphics/uniform_blocks.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

namespace kel {

// Scale is applied first, then rotation, then translation, so the scale acts along the object's
// own axes.
glm::mat4 object_transform(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale) {
    return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) *
           glm::scale(glm::mat4(1.0f), scale);
}

// Distance is the sum of the x and y differences; z is ignored, so height never culls.
bool within_draw_distance(const glm::vec3& camera, const glm::vec3& position) {
    return std::fabs(camera.x - position.x) + std::fabs(camera.y - position.y) <= kDrawDistance;
}

// Builds an orthonormal frame whose z column points against direction, with x from up crossed with
// it and y completing the set; the max guards the normalisation when up is parallel to direction.
glm::quat look_at_rotation(const glm::vec3& direction, const glm::vec3& up) {
    glm::mat3 frame;
    frame[2] = -direction;
    const glm::vec3 right = glm::cross(up, frame[2]);
    frame[0] = right * (1.0f / std::sqrt(std::max(0.00001f, glm::dot(right, right))));
    frame[1] = glm::cross(frame[2], frame[0]);
    return glm::quat_cast(frame);
}

glm::quat facing_rotation(const glm::vec3& camera, const glm::vec3& position, bool upright) {
    glm::vec3 target = camera;
    // Upright sprites aim at the camera only within the plane at their own z, so they turn without
    // tilting.
    if (upright) target.z = position.z;
    const glm::vec3 offset = target - position;
    const float length = glm::length(offset);
    // At the camera there is no direction to face: keep the unrotated quad.
    if (!(length > 1e-6f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::vec3 direction = offset / length;
    // Straight above or below: any horizontal axis will do, take +Y as up instead.
    const glm::vec3 side = glm::cross(kFacingUp, direction);
    if (glm::dot(side, side) < 1e-8f) return look_at_rotation(direction, glm::vec3(0.0f, 1.0f, 0.0f));
    return look_at_rotation(direction, kFacingUp);
}

// Maps layers -2048..2048 onto 0..1: layer 0 gives 0.5, and layer 1024 gives 0.75.
float ui_depth(std::int32_t layer) { return (float(layer) + 2048.0f) / 4096.0f; }

ScreenQuad screen_sprite_quad(const glm::vec2& position, float scale, std::int32_t frame_count,
                              std::int32_t current_frame, const SpriteSheetSize& texture,
                              std::int32_t window_width, std::int32_t window_height) {
    ScreenQuad quad;
    // Degenerate inputs (no frames, empty texture, zero window) give an empty quad
    // instead of infinities.
    if (frame_count <= 0 || texture.width <= 0 || window_width <= 0 || window_height <= 0) {
        quad.corner_a = quad.corner_b = position;
        return quad;
    }
    // Example: an unpadded width of 256 over 4 frames gives 64; frame 2 in a 512-wide texture then
    // spans u 0.25 to 0.375, so the padding past the unpadded width is never sampled.
    const float frame_width = float(texture.unpadded_width) / float(frame_count);
    const float u0 = float(current_frame) * frame_width / float(texture.width);
    const float u1 = (float(current_frame) * frame_width + frame_width) / float(texture.width);
    quad.corner_a = position;
    // Size is in window fractions times scale; the quad extends right of position and, since y
    // decreases, below it.
    quad.corner_b = glm::vec2(position.x + frame_width / float(window_width) * scale,
                              position.y - float(texture.height) / float(window_height) * scale);
    quad.uv_a = glm::vec2(u0, 0.0f);
    quad.uv_b = glm::vec2(u1, 1.0f);
    return quad;
}

void append_screen_quad(std::vector<ScreenVertex>& out, const glm::vec2& a, const glm::vec2& b,
                        const glm::vec2& uv_a, const glm::vec2& uv_b, float z) {
    const ScreenVertex top_left{a.x, a.y, z, uv_a.x, uv_a.y};
    const ScreenVertex bottom_left{a.x, b.y, z, uv_a.x, uv_b.y};
    const ScreenVertex bottom_right{b.x, b.y, z, uv_b.x, uv_b.y};
    const ScreenVertex top_right{b.x, a.y, z, uv_b.x, uv_a.y};
    // Six vertices form two triangles that share the top-left to bottom-right diagonal.
    out.insert(out.end(), {top_left, bottom_left, bottom_right, top_left, bottom_right, top_right});
}

void axis_lines(const glm::vec3& position, const glm::quat& rotation, float length, AxisLine out[4]) {
    out[0] = {position + rotation * glm::vec3(0.0f, 1.0f, 0.0f) * length, {1.0f, 1.0f, 1.0f}};
    out[1] = {position + rotation * glm::vec3(1.0f, 0.0f, 0.0f) * length, {1.0f, 0.0f, 0.0f}};
    out[2] = {position + rotation * glm::vec3(0.0f, 0.0f, 1.0f) * length, {0.0f, 1.0f, 0.0f}};
    out[3] = {position - rotation * glm::vec3(0.0f, 1.0f, 0.0f) * length, {0.0f, 0.0f, 1.0f}};
}

float shadow_index_for(bool casts_shadows, const glm::vec3& camera, const glm::vec3& light_position,
                       std::int32_t& shadow_caster_count) {
    // Slots are handed out in call order: with a count of 3 the light gets slot 3 and the count
    // becomes 4; -1 means no shadow map.
    if (!casts_shadows || glm::distance(camera, light_position) >= kShadowDistance) return -1.0f;
    // The shadow array holds 64 cube maps; further casters light without shadow.
    if (shadow_caster_count >= kMaxShadowMaps) return -1.0f;
    return float(shadow_caster_count++);
}

}  // namespace kel
