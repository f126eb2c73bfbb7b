/*
 * Plain value records describing meshes and animated quads by position, rotation and scale, plus
 * two vertex layouts for lines and screen-space quads whose byte sizes are pinned by static
 * asserts.
 */
#pragma once
// Per-frame draw records the submissions build and the scene passes consume.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "kel/resources/resource.h"

namespace kel {

struct MeshDraw {
    ResourceHandle mesh;
    ResourceHandle texture;
    glm::vec3 position{0.0f};
    // glm::quat takes (w, x, y, z), so {1, 0, 0, 0} is the identity rotation.
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    std::uint8_t material_flag_0 = 0;
    std::uint8_t material_flag_1 = 0;
    glm::vec4 tint{1.0f};
};

struct AnimatedQuad {
    ResourceHandle mesh;
    ResourceHandle texture;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    std::int32_t frames = 1;
    std::int32_t current_frame = 0;
};

struct LineVertex {
    glm::vec3 position{0.0f};
    glm::vec3 colour{0.0f};
};

struct ScreenVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float u = 0.0f, v = 0.0f;
};

// Both vertices must stay tightly packed floats: 6 × 4 = 24 bytes and 5 × 4 = 20 bytes. Padding or
// an added field fails these checks at compile time.
static_assert(sizeof(LineVertex) == 24);
static_assert(sizeof(ScreenVertex) == 20);

// translate(position) * rotate(rotation) * scale(scale)
glm::mat4 object_transform(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale);

}  // namespace kel
