/*
 * Tests the free math behind scene submission (draw-distance culling, look-at and facing
 * rotations, UI depth, sprite-sheet framing, screen-quad vertices, axis gizmo lines, object
 * transforms) with hand-picked numbers. The RendererRecords tests then build a Renderer with no
 * window and check how add_point_light, add_ui_image and draw_line fill its CPU-side lists. Those
 * cover shadow slots handed out by distance from the view's eye, the caps kMaxFrameLights and
 * kMaxShadowMaps, and screen quads grouped by texture.
 */
#include "kel/graphics/submission_math.h"

#include <cmath>
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "kel/graphics/renderer.h"
#include "kel/resources/resource_manager.h"

namespace kel {
namespace {

// Rotations in float rarely give exact vectors, so each component is compared within a tolerance,
// 1e-5 by default.
void expect_near(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Submissions, DrawDistanceIsHorizontalManhattan) {
    // A camera away from the origin shows the distance is measured relative to it.
    const glm::vec3 camera{100.0f, -50.0f, 0.0f};
    // |750| + |0| = 750: the limit itself still counts as within.
    EXPECT_TRUE(within_draw_distance(camera, camera + glm::vec3(750.0f, 0.0f, 0.0f)));
    // |-375| + |375| = 750 as well, though the Euclidean length is only about 530, so the metric
    // is Manhattan.
    EXPECT_TRUE(within_draw_distance(camera, camera + glm::vec3(-375.0f, 375.0f, 0.0f)));
    EXPECT_FALSE(within_draw_distance(camera, camera + glm::vec3(750.01f, 0.0f, 0.0f)));
    // 400 + 350.5 = 750.5 fails, even though the Euclidean length of about 532 would pass.
    EXPECT_FALSE(within_draw_distance(camera, camera + glm::vec3(400.0f, -350.5f, 0.0f)));
    // Height never counts.
    EXPECT_TRUE(within_draw_distance(camera, camera + glm::vec3(0.0f, 0.0f, 100000.0f)));
}

TEST(Submissions, LookAtTurnsLocalAxesAsTheBillboardQuadExpects) {
    // Camera straight ahead along +Y: local -Z must point at it, local +Y up.
    const glm::quat q = look_at_rotation(glm::vec3(0.0f, 1.0f, 0.0f), kFacingUp);
    expect_near(q * glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    expect_near(q * glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    // The three checks together describe a 90-degree turn about +X: -Z goes to +Y, +Y goes to +Z
    // and +X stays put.
    expect_near(q * glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(1.0f, 0.0f, 0.0f));

    // Any direction: the frame stays orthonormal and faces the direction.
    const glm::vec3 d = glm::normalize(glm::vec3(-3.0f, 2.0f, 1.0f));
    const glm::quat r = look_at_rotation(d, kFacingUp);
    expect_near(r * glm::vec3(0.0f, 0.0f, -1.0f), d);
    // With a +Z up vector, the right axis has no z part even when the direction tilts.
    EXPECT_NEAR((r * glm::vec3(1.0f, 0.0f, 0.0f)).z, 0.0f, 1e-5f);  // right axis stays horizontal
}

TEST(Submissions, LookAtWithDirectionAlongUpStaysFinite) {
    // The direction equals the up vector, so a cross product with up would be zero; the test only
    // asks for finite components.
    const glm::quat q = look_at_rotation(glm::vec3(0.0f, 0.0f, 1.0f), kFacingUp);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
}

TEST(Submissions, UprightFacingIgnoresHeight) {
    const glm::vec3 sprite{10.0f, 0.0f, 0.0f};
    const glm::vec3 camera{10.0f, 5.0f, 400.0f};  // high above, slightly to +Y
    // Upright facing drops the 400 height and keeps the horizontal offset (0, 5), so forward
    // becomes +Y.
    const glm::quat upright = facing_rotation(camera, sprite, true);
    expect_near(upright * glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    // Free facing points at the full 3D direction, height included.
    const glm::quat free = facing_rotation(camera, sprite, false);
    expect_near(free * glm::vec3(0.0f, 0.0f, -1.0f), glm::normalize(camera - sprite));
}

TEST(Submissions, FacingWithoutADirectionIsStillARotation) {
    const glm::vec3 p{1.0f, 2.0f, 3.0f};
    // Camera at the sprite gives a zero direction; the result must still be a unit quaternion.
    const glm::quat at_camera = facing_rotation(p, p, true);
    EXPECT_NEAR(glm::length(at_camera), 1.0f, 1e-5f);
    // Camera straight above in free mode: the direction lies along up, yet forward must come out
    // as +Z.
    const glm::quat straight_up = facing_rotation(p + glm::vec3(0, 0, 50), p, false);
    EXPECT_NEAR(glm::length(straight_up), 1.0f, 1e-5f);
    expect_near(straight_up * glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 0.0f, 1.0f));
}

TEST(Submissions, UiDepthPutsLowerLayersInFront) {
    // -1 gives 2047/4096 and 0 gives 2048/4096, so each layer step is 1/4096 and lower layers get
    // smaller depth.
    EXPECT_FLOAT_EQ(ui_depth(-1), 2047.0f / 4096.0f);
    EXPECT_FLOAT_EQ(ui_depth(0), 0.5f);
    EXPECT_LT(ui_depth(-1), ui_depth(0));
}

TEST(Submissions, ScreenSpriteShowsOneFrameOfTheSheet) {
    // 4 frames on a 64-texel-wide image: frame c covers texels 16c .. 16c + 16.
    const SpriteSheetSize sheet{64, 64, 32};
    for (int frame = 0; frame < 4; ++frame) {
        // Scale 2, 4 frames and a 1280x720 window; each frame is 64 / 4 = 16 texels wide.
        const ScreenQuad q = screen_sprite_quad({-0.5f, 0.5f}, 2.0f, 4, frame, sheet, 1280, 720);
        EXPECT_FLOAT_EQ(q.uv_a.x * 64.0f, 16.0f * frame);
        EXPECT_FLOAT_EQ(q.uv_b.x * 64.0f, 16.0f * frame + 16.0f);
        EXPECT_FLOAT_EQ(q.uv_a.y, 0.0f);
        EXPECT_FLOAT_EQ(q.uv_b.y, 1.0f);
        EXPECT_EQ(q.corner_a, glm::vec2(-0.5f, 0.5f));
        // corner_b sits 16/1280·2 = 0.025 right of corner_a and 32/720·2 below it; y falls because
        // corner_a is the top edge.
        EXPECT_FLOAT_EQ(q.corner_b.x, -0.5f + 16.0f / 1280.0f * 2.0f);
        EXPECT_FLOAT_EQ(q.corner_b.y, 0.5f - 32.0f / 720.0f * 2.0f);
    }
    // A padded image: frames divide the unpadded width, coordinates the stored one.
    const ScreenQuad padded = screen_sprite_quad({0.0f, 0.0f}, 1.0f, 2, 1, {100, 128, 10}, 100, 100);
    EXPECT_FLOAT_EQ(padded.uv_a.x, 50.0f / 128.0f);
    EXPECT_FLOAT_EQ(padded.uv_b.x, 100.0f / 128.0f);
}

TEST(Submissions, ScreenSpriteWithoutFramesOrWindowIsEmptyNotInfinite) {
    // Zero frames and a zero window width would otherwise divide by zero; the quad collapses to a
    // point with finite uvs.
    const ScreenQuad q = screen_sprite_quad({0.25f, 0.25f}, 1.0f, 0, 0, {64, 64, 64}, 0, 720);
    EXPECT_EQ(q.corner_a, q.corner_b);
    EXPECT_TRUE(std::isfinite(q.uv_b.x));
}

TEST(Submissions, ScreenQuadIsTwoTrianglesWithMatchingCoordinates) {
    std::vector<ScreenVertex> v;
    // Corners (-1, 1) to (0, -1), uvs (0, 0) to (1, 1), all at depth 0.25.
    append_screen_quad(v, {-1.0f, 1.0f}, {0.0f, -1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, 0.25f);
    ASSERT_EQ(v.size(), 6u);
    for (const ScreenVertex& s : v) {
        EXPECT_FLOAT_EQ(s.z, 0.25f);
        // u follows x and v follows y (top = 0).
        EXPECT_FLOAT_EQ(s.u, s.x + 1.0f);
        EXPECT_FLOAT_EQ(s.v, (1.0f - s.y) / 2.0f);
    }
}

TEST(Submissions, AxisLinesInTheirOrderAndColours) {
    AxisLine lines[4];
    const glm::quat quarter_turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    // Origin (1, 1, 1), a quarter turn about Z, line length 2.
    axis_lines({1.0f, 1.0f, 1.0f}, quarter_turn, 2.0f, lines);
    expect_near(lines[0].to, {-1.0f, 1.0f, 1.0f});  // forward (+Y turned to -X)
    expect_near(lines[1].to, {1.0f, 3.0f, 1.0f});   // right (+X turned to +Y)
    expect_near(lines[2].to, {1.0f, 1.0f, 3.0f});   // up
    expect_near(lines[3].to, {3.0f, 1.0f, 1.0f});   // back
    // Colours in order: white, red, green, blue.
    EXPECT_EQ(lines[0].colour, glm::vec3(1, 1, 1));
    EXPECT_EQ(lines[1].colour, glm::vec3(1, 0, 0));
    EXPECT_EQ(lines[2].colour, glm::vec3(0, 1, 0));
    EXPECT_EQ(lines[3].colour, glm::vec3(0, 0, 1));
}

TEST(Submissions, ObjectTransformScalesThenRotatesThenMoves) {
    const glm::quat turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    // Scale (2, 3, 4), a quarter turn about Z, then a move by (10, 0, 0).
    const glm::mat4 m = object_transform({10.0f, 0.0f, 0.0f}, turn, {2.0f, 3.0f, 4.0f});
    // (1, 0, 0) scales to (2, 0, 0), turns to (0, 2, 0) and moves to (10, 2, 0); rotating before
    // scaling would give (10, 3, 0) instead.
    expect_near(glm::vec3(m * glm::vec4(1.0f, 0.0f, 0.0f, 1.0f)), {10.0f, 2.0f, 0.0f});
    // A turn about Z leaves the z axis alone, so only the scale of 4 and the move apply.
    expect_near(glm::vec3(m * glm::vec4(0.0f, 0.0f, 1.0f, 1.0f)), {10.0f, 0.0f, 4.0f});
}

// The renderer's record lists need no window: they are plain CPU data.
class RendererRecords : public ::testing::Test {
protected:
    ResourceManager resources;
    // Renderer takes resources at construction, which needs resources declared first.
    Renderer renderer{resources};
};

TEST_F(RendererRecords, ShadowSlotsGoToNearCastersInSubmissionOrder) {
    // The eye sits at the origin looking along +Y; shadow distance is measured from this eye.
    renderer.set_view(glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f), kFacingUp));
    const struct {
        glm::vec3 position;
        bool casts;
        float expected;
    } lights[] = {
        {{999.9f, 0.0f, 0.0f}, true, 0.0f},  {{0.0f, 1000.0f, 0.0f}, true, -1.0f},
        {{0.0f, 0.0f, 10.0f}, false, -1.0f}, {{5.0f, 5.0f, 5.0f}, true, 1.0f},
    };
    // Each light starts with shadow_index 7; the expected values show add_point_light overwrites
    // it.
    for (const auto& l : lights) renderer.add_point_light(GpuPointLight{{1, 1, 1, 100}, l.position, 7.0f}, l.casts);
    ASSERT_EQ(renderer.m_point_lights.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(renderer.m_point_lights[i].shadow_index, lights[i].expected) << i;
    // Only casters given a slot are counted.
    EXPECT_EQ(renderer.m_shadow_caster_count, 2);
}

TEST_F(RendererRecords, CameraForTheShadowDistanceComesFromTheView) {
    const glm::vec3 eye{5000.0f, 0.0f, 0.0f};
    renderer.set_view(glm::lookAt(eye, eye + glm::vec3(0.0f, 1.0f, 0.0f), kFacingUp));
    renderer.add_point_light(GpuPointLight{{1, 1, 1, 100}, {0.0f, 0.0f, 0.0f}, 0.0f}, true);
    renderer.add_point_light(GpuPointLight{{1, 1, 1, 100}, eye + glm::vec3(0, 0, 500), 0.0f}, true);
    // The light at the world origin is 5000 from the eye and gets no slot, so distance comes from
    // the view, not the origin.
    EXPECT_EQ(renderer.m_point_lights[0].shadow_index, -1.0f);
    EXPECT_EQ(renderer.m_point_lights[1].shadow_index, 0.0f);
}

TEST_F(RendererRecords, LightsBeyondTheBlockAndShadowArrayAreBounded) {
    // 200 casters, all within reach, spaced along z.
    for (int i = 0; i < 200; ++i) renderer.add_point_light(GpuPointLight{{1, 1, 1, 10}, {0, 0, float(i)}, 0}, true);
    // The list stops at kMaxFrameLights and the rest are counted in m_dropped_lights.
    EXPECT_EQ(renderer.m_point_lights.size(), std::size_t(kMaxFrameLights));
    EXPECT_EQ(renderer.m_dropped_lights, 200 - kMaxFrameLights);
    EXPECT_EQ(renderer.m_shadow_caster_count, kMaxShadowMaps);
    // Slot 63 is handed out and 64 is not, which together with the count check means
    // kMaxShadowMaps is 64 here.
    EXPECT_EQ(renderer.m_point_lights[63].shadow_index, 63.0f);
    EXPECT_EQ(renderer.m_point_lights[64].shadow_index, -1.0f);
}

TEST_F(RendererRecords, ScreenQuadsGroupByTextureInAscendingId) {
    const ResourceHandle high{900, 1}, low{12, 1};
    // Arguments are the two corners, the layer and the texture.
    renderer.add_ui_image({-1, 1}, {0, 0}, 0, high);
    renderer.add_ui_image({0, 0}, {1, -1}, -1, low);
    renderer.add_ui_image({-0.5f, 0.5f}, {0.5f, -0.5f}, 3, high);
    ASSERT_EQ(renderer.m_screen_quads.size(), 2u);
    // Groups come out in ascending handle id, so low (12) precedes high (900).
    auto it = renderer.m_screen_quads.begin();
    EXPECT_EQ(it->first, low);
    EXPECT_EQ(it->second.size(), 6u);
    // Layer -1 maps to the same depth as ui_depth(-1).
    EXPECT_FLOAT_EQ(it->second[0].z, 2047.0f / 4096.0f);
    ++it;
    EXPECT_EQ(it->first, high);
    // Both images on high share one group: 2 × 6 vertices.
    EXPECT_EQ(it->second.size(), 12u);
}

TEST_F(RendererRecords, DrawLineAppendsBothEnds) {
    renderer.draw_line({1, 2, 3}, {4, 5, 6}, {1, 0, 0});
    ASSERT_EQ(renderer.m_line_vertices.size(), 2u);
    EXPECT_EQ(renderer.m_line_vertices[0].position, glm::vec3(1, 2, 3));
    EXPECT_EQ(renderer.m_line_vertices[1].position, glm::vec3(4, 5, 6));
    EXPECT_EQ(renderer.m_line_vertices[1].colour, glm::vec3(1, 0, 0));
}

}  // namespace
}  // namespace kel
