#pragma once
// Arithmetic of the per-component render submissions: distance cull, sprite
// facing, screen sprite and UI quad geometry. Pure functions on plain values,
// so they are usable (and testable) without a window.
#include <cstdint>
#include <vector>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "kel/graphics/render_records.h"

namespace kel {

constexpr float kDrawDistance = 750.0f;
constexpr float kShadowDistance = 1000.0f;
constexpr glm::vec3 kFacingUp{0.0f, 0.0f, 1.0f};

// |dx| + |dy| <= 750; height never matters.
bool within_draw_distance(const glm::vec3& camera, const glm::vec3& position);

// Right-handed look-at frame: columns (normalize(cross(up, -d)), cross(-d, x), -d),
// the cross product's squared length clamped below at 0.00001.
glm::quat look_at_rotation(const glm::vec3& direction, const glm::vec3& up);

// Rotation that turns a sprite at `position` towards the camera; an upright
// sprite only turns about the vertical axis (the camera is moved to its height).
glm::quat facing_rotation(const glm::vec3& camera, const glm::vec3& position, bool upright);

// Depth of a UI image: (layer + 2048) / 4096, lower layers in front.
float ui_depth(std::int32_t layer);

struct ScreenQuad {
    glm::vec2 corner_a{0.0f};  // top-left, NDC
    glm::vec2 corner_b{0.0f};  // bottom-right, NDC
    glm::vec2 uv_a{0.0f};
    glm::vec2 uv_b{1.0f};
};

// One frame of a sprite sheet laid out side by side, placed with its top-left
// corner at `position` (NDC) and sized in window pixels times `scale`.
struct SpriteSheetSize {
    std::int32_t unpadded_width = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
ScreenQuad screen_sprite_quad(const glm::vec2& position, float scale, std::int32_t frame_count,
                              std::int32_t current_frame, const SpriteSheetSize& texture,
                              std::int32_t window_width, std::int32_t window_height);

// Six vertices (two triangles) of a screen quad with corners a and b.
void append_screen_quad(std::vector<ScreenVertex>& out, const glm::vec2& a, const glm::vec2& b,
                        const glm::vec2& uv_a, const glm::vec2& uv_b, float z);

struct AxisLine {
    glm::vec3 to{0.0f};
    glm::vec3 colour{0.0f};
};
// The four lines of an axis gizmo from p: forward white, right red, up green, back blue.
void axis_lines(const glm::vec3& position, const glm::quat& rotation, float length, AxisLine out[4]);

// Shadow slot of a light added this frame: the next caster index when it casts
// shadows, is nearer than the shadow distance and a slot is free, else -1.
float shadow_index_for(bool casts_shadows, const glm::vec3& camera, const glm::vec3& light_position,
                       std::int32_t& shadow_caster_count);

}  // namespace kel
