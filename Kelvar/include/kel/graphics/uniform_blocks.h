#pragma once
// CPU images of the two uniform blocks shared with every scene program. The
// byte layout matches the std140 blocks declared in the shader stage files
// (assets/shaders/*.vert, *.frag, *.geom),
// so the structs are copied to the GPU as they are.
#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace kel {

constexpr int kMaxFrameLights = 128;
constexpr int kMaxShadowMaps = 64;
constexpr std::size_t kUniformBlockBytes = 4432;
constexpr std::size_t kShadowUniformBytesSent = 416;
constexpr unsigned kFrameUniformBinding = 0;
constexpr unsigned kShadowUniformBinding = 1;

struct GpuPointLight {
    glm::vec4 colour_range{0.0f};  // colour in xyz, range in w
    glm::vec3 position{0.0f};
    float shadow_index = -1.0f;  // cube map in the shadow array, -1: no shadow
};

struct FrameUniforms {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 model{1.0f};
    std::uint8_t reserved_192[64]{};
    glm::vec4 tint{1.0f};
    glm::vec3 style_constants{0.0625f, 0.0625f, 16.0f};
    float is_map_geometry = 0.0f;
    glm::vec3 fog_colour{0.0f};
    float fog_distance = 0.0f;
    std::int32_t material_flag_0 = 0;
    std::int32_t material_flag_1 = 0;
    std::uint8_t reserved_312[8]{};
    std::int32_t light_count = 0;
    // The sky layers' scroll and the liquid warp's phase now (see map_surfaces.h).
    float sky_far_scroll = 0.0f;
    float sky_near_scroll = 0.0f;
    float liquid_phase = 0.0f;
    GpuPointLight lights[kMaxFrameLights]{};
};

struct ShadowUniforms {
    glm::mat4 face_matrices[6]{glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f),
                               glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f)};
    glm::vec3 light_position{0.0f};
    float far_plane = 300.0f;
    std::int32_t light_index = 0;
    std::uint8_t padding_404[12]{};
};

static_assert(sizeof(GpuPointLight) == 32);
static_assert(sizeof(FrameUniforms) == kUniformBlockBytes);
static_assert(sizeof(ShadowUniforms) == kShadowUniformBytesSent);

}  // namespace kel
