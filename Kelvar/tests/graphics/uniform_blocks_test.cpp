/*
 * Pins the byte layout of FrameUniforms, GpuPointLight and ShadowUniforms with sizeof and
 * offsetof, and checks the values a default-built block starts with.
 */
#include "kel/graphics/uniform_blocks.h"

#include <cstddef>
#include <gtest/gtest.h>

namespace kel {
namespace {

// The shaders declare these blocks with std140 rules; any drift in the C++
// layout would feed the GPU shifted fields.
TEST(UniformBlocks, FrameBlockHasTheSharedByteLayout) {
    EXPECT_EQ(sizeof(FrameUniforms), 4432u);
    EXPECT_EQ(offsetof(FrameUniforms, view), 0u);
    EXPECT_EQ(offsetof(FrameUniforms, projection), 64u);
    EXPECT_EQ(offsetof(FrameUniforms, model), 128u);
    EXPECT_EQ(offsetof(FrameUniforms, tint), 256u);
    EXPECT_EQ(offsetof(FrameUniforms, style_constants), 272u);
    // style_constants is a 12-byte vec3 at 272, and is_map_geometry fills the spare 4 bytes of its
    // 16-byte slot at 284.
    EXPECT_EQ(offsetof(FrameUniforms, is_map_geometry), 284u);
    EXPECT_EQ(offsetof(FrameUniforms, fog_colour), 288u);
    EXPECT_EQ(offsetof(FrameUniforms, fog_distance), 300u);
    EXPECT_EQ(offsetof(FrameUniforms, material_flag_0), 304u);
    EXPECT_EQ(offsetof(FrameUniforms, material_flag_1), 308u);
    // The material flags end at 312, and light_count starts on the next 16-byte boundary, 320.
    EXPECT_EQ(offsetof(FrameUniforms, light_count), 320u);
    EXPECT_EQ(offsetof(FrameUniforms, sky_far_scroll), 324u);
    EXPECT_EQ(offsetof(FrameUniforms, sky_near_scroll), 328u);
    EXPECT_EQ(offsetof(FrameUniforms, liquid_phase), 332u);
    EXPECT_EQ(offsetof(FrameUniforms, lights), 336u);
    // 336 + 128 × 32 = 4432, so the light array runs exactly to the end of the block.
    EXPECT_EQ(offsetof(FrameUniforms, lights) + 128 * sizeof(GpuPointLight), 4432u);

    EXPECT_EQ(sizeof(GpuPointLight), 32u);
    EXPECT_EQ(offsetof(GpuPointLight, colour_range), 0u);
    EXPECT_EQ(offsetof(GpuPointLight, position), 16u);
    // shadow_index fills the fourth 4-byte slot after the 12-byte position.
    EXPECT_EQ(offsetof(GpuPointLight, shadow_index), 28u);
}

TEST(UniformBlocks, ShadowBlockHasTheSharedByteLayout) {
    EXPECT_EQ(sizeof(ShadowUniforms), 416u);
    EXPECT_EQ(offsetof(ShadowUniforms, face_matrices), 0u);
    // Six 64-byte face matrices take 384 bytes, so light_position follows directly.
    EXPECT_EQ(offsetof(ShadowUniforms, light_position), 384u);
    EXPECT_EQ(offsetof(ShadowUniforms, far_plane), 396u);
    EXPECT_EQ(offsetof(ShadowUniforms, light_index), 400u);
}

TEST(UniformBlocks, FreshBlocksHoldTheStartValues) {
    const FrameUniforms frame;
    EXPECT_EQ(frame.model, glm::mat4(1.0f));
    EXPECT_EQ(frame.tint, glm::vec4(1.0f));
    EXPECT_EQ(frame.style_constants, glm::vec3(0.0625f, 0.0625f, 16.0f));
    const ShadowUniforms shadow;
    for (const glm::mat4& m : shadow.face_matrices) EXPECT_EQ(m, glm::mat4(1.0f));
    EXPECT_EQ(shadow.far_plane, 300.0f);
}

}  // namespace
}  // namespace kel
