/*
 * Tests submit_world_render_components and submit_point_lights against a live entt registry, then
 * reads the Renderer's public record lists (mesh draws, animated quads, screen quads, line
 * vertices, point lights) to see what each component type turned into. The fixture builds entities
 * that carry a TransformComponent at a chosen position, keeps the camera at the origin and passes
 * a separate handle as the billboard quad mesh. Each test adds render components, calls submission
 * once and checks which list each entity landed in and with which values.
 */
#include "kel/graphics/scene_submission.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "kel/platform/arena.h"
#include "kel/graphics/renderer.h"
#include "kel/graphics/submission_math.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"

namespace kel {
namespace {

class RenderSubmission : public ::testing::Test {
protected:
    // Every entity made here gets a transform first; tests then attach one render component to it.
    entt::entity with_transform(glm::vec3 position) {
        const entt::entity e = registry.create();
        registry.emplace<TransformComponent>(e).position = position;
        return e;
    }

    entt::registry registry;
    ResourceManager resources;
    // Renderer is built from resources, so resources must be declared above it: members are
    // constructed in declaration order.
    Renderer renderer{resources};
    // With the camera at the origin, an entity's horizontal Manhattan distance is simply |x| +
    // |y|.
    const glm::vec3 camera{0.0f, 0.0f, 0.0f};
    // A handle no test uses for anything else, so billboard draws can be told apart by their mesh.
    const ResourceHandle billboard_mesh{77, 2};
};

TEST_F(RenderSubmission, MeshesAreCulledByHorizontalDistanceAndNeedAMesh) {
    const ResourceHandle mesh{5, 2}, texture{6, 1};
    // Horizontal distance is 750 + 0 = 750, exactly on the limit, and the 5000 height does not
    // count, so this one is drawn.
    registry.emplace<MeshRenderComponent>(with_transform({750.0f, 0.0f, 5000.0f}), mesh, texture, true, false);
    // 750.01 is just past the limit, so this entity is culled.
    registry.emplace<MeshRenderComponent>(with_transform({750.01f, 0.0f, 0.0f}), mesh, texture, true, false);
    // Close by but with an empty mesh handle, so nothing is drawn for it.
    registry.emplace<MeshRenderComponent>(with_transform({1.0f, 0.0f, 0.0f}), ResourceHandle{}, texture, true, false);
    submit_world_render_components(registry, renderer, camera, billboard_mesh);
    ASSERT_EQ(renderer.m_mesh_draws.size(), 1u);
    EXPECT_EQ(renderer.m_mesh_draws[0].position.x, 750.0f);
    // The first bool given to the component (true) is expected as material_flag_0 = 1.
    EXPECT_EQ(renderer.m_mesh_draws[0].material_flag_0, 1);
    EXPECT_EQ(renderer.m_mesh_draws[0].tint, glm::vec4(1.0f));
}

TEST_F(RenderSubmission, BillboardsUseTheQuadMeshAndFaceTheCamera) {
    const entt::entity e = with_transform({0.0f, 100.0f, 300.0f});
    registry.emplace<BillboardRenderComponent>(e, ResourceHandle{9, 1}, true, true);
    submit_world_render_components(registry, renderer, camera, billboard_mesh);
    ASSERT_EQ(renderer.m_mesh_draws.size(), 1u);
    const MeshDraw& draw = renderer.m_mesh_draws[0];
    EXPECT_EQ(draw.mesh, billboard_mesh);
    EXPECT_EQ(draw.material_flag_0, 0);
    EXPECT_EQ(draw.material_flag_1, 1);
    // Upright above the camera: still a horizontal facing towards -Y.
    const glm::vec3 towards_camera = draw.rotation * glm::vec3(0.0f, 0.0f, -1.0f);
    // The direction to the camera is (0, -100, -300); upright facing drops the height, leaving -Y,
    // so local -Z must map to (0, -1, 0).
    EXPECT_NEAR(towards_camera.y, -1.0f, 1e-5f);
    EXPECT_NEAR(towards_camera.z, 0.0f, 1e-5f);
}

TEST_F(RenderSubmission, SpritesAndParticlesBecomeAnimatedQuads) {
    const entt::entity sprite = with_transform({10.0f, 0.0f, 0.0f});
    // A non-identity rotation shows that world sprites keep their transform's rotation instead of
    // turning to the camera.
    registry.get<TransformComponent>(sprite).rotation = glm::angleAxis(1.0f, glm::vec3(0, 0, 1));
    registry.emplace<WorldSpriteRenderComponent>(sprite, ResourceHandle{1, 1}, ResourceHandle{2, 2}, 4, 3, false);
    registry.emplace<ParticleRenderComponent>(with_transform({0.0f, 10.0f, 10.0f}), ResourceHandle{1, 1},
                                              ResourceHandle{2, 2}, 2, 1);
    submit_world_render_components(registry, renderer, camera, billboard_mesh);
    // Index 0 is expected to be the world sprite and index 1 the particle.
    ASSERT_EQ(renderer.m_animated_quads.size(), 2u);
    EXPECT_EQ(renderer.m_animated_quads[0].frames, 4);
    EXPECT_EQ(renderer.m_animated_quads[0].current_frame, 3);
    EXPECT_EQ(renderer.m_animated_quads[0].rotation, glm::angleAxis(1.0f, glm::vec3(0, 0, 1)));
    // Particle at (0, 10, 10): the direction to the camera is (0, -10, -10), normalized to (0,
    // -√0.5, -√0.5), so free facing gives local -Z a z of -√0.5.
    const glm::vec3 towards_camera = renderer.m_animated_quads[1].rotation * glm::vec3(0.0f, 0.0f, -1.0f);
    EXPECT_NEAR(towards_camera.z, -std::sqrt(0.5f), 1e-5f);  // particles tilt towards the camera
}

TEST_F(RenderSubmission, ScreenSpriteNeedsALoadedTextureForItsSize) {
    auto* texture = arena_new<TextureResource>();
    texture->width = 64;
    texture->unpadded_width = 64;
    texture->height = 16;
    const ResourceHandle handle = make_resource_handle("sheet", ResourceType::Texture);
    resources.add_resource(handle, texture, "sheet", {});
    const entt::entity e = registry.create();
    // Handle {123, 1} was never added to resources, so this sprite has no texture size and yields
    // no quad.
    registry.emplace<ScreenSpriteRenderComponent>(e, handle, glm::vec2(-1.0f, 1.0f), 1.0f, 4, 2);
    registry.emplace<ScreenSpriteRenderComponent>(registry.create(), ResourceHandle{123, 1}, glm::vec2(0.0f), 1.0f, 1, 0);
    submit_world_render_components(registry, renderer, camera, billboard_mesh);
    ASSERT_EQ(renderer.m_screen_quads.size(), 1u);
    // m_screen_quads maps a texture handle to its vertex list; with one group, begin() is that
    // group.
    const std::vector<ScreenVertex>& v = renderer.m_screen_quads.begin()->second;
    // Placement needs the window size (none here); screen_sprite_quad's tests cover it.
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(renderer.m_screen_quads.begin()->first, handle);
    EXPECT_FLOAT_EQ(v[0].z, 0.0f);
}

TEST_F(RenderSubmission, LinesAxesAndLights) {
    registry.emplace<LineRenderComponent>(with_transform({1, 2, 3}), glm::vec3(4, 5, 6), glm::vec3(1, 0, 0));
    // The axis gizmo adds four lines (see axis_lines), so 8 vertices on top of the 2 from the line
    // above.
    registry.emplace<AxisRenderComponent>(with_transform({0, 0, 0}), 2.0f);
    // A shadow-casting light 50 units straight above the camera; lights are only gathered by the
    // separate submit_point_lights call.
    registry.emplace<PointLightComponent>(with_transform({0, 0, 50}), glm::vec3(1, 0.5f, 0), 300.0f, true);
    submit_world_render_components(registry, renderer, camera, billboard_mesh);
    submit_point_lights(registry, renderer);
    EXPECT_EQ(renderer.m_line_vertices.size(), 2u + 8u);
    ASSERT_EQ(renderer.m_point_lights.size(), 1u);
    // colour_range packs the colour into xyz and the range 300 into w.
    EXPECT_EQ(renderer.m_point_lights[0].colour_range, glm::vec4(1, 0.5f, 0, 300.0f));
    // As the first caster within reach it takes shadow slot 0.
    EXPECT_EQ(renderer.m_point_lights[0].shadow_index, 0.0f);
}

}  // namespace
}  // namespace kel
