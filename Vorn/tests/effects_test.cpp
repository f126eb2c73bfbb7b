/*
 * Tests two effect systems. loop_sprite_system advances the frame of each entity that has a
 * LoopSprite, checked once for each of three sprite component types. particle_explosion_system
 * turns every ParticleExplosion emitter in an EnemyScene into one short-lived, drifting particle
 * per tick.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "enemy_scene.h"

namespace {

using vorn::test::EnemyScene;

// An empty typed fixture; the test below runs once for every type in SpriteKinds.
template <class Sprite>
class LoopSpriteTest : public ::testing::Test {};

using SpriteKinds =
    ::testing::Types<kel::ScreenSpriteRenderComponent, kel::WorldSpriteRenderComponent, kel::ParticleRenderComponent>;
TYPED_TEST_SUITE(LoopSpriteTest, SpriteKinds);

TYPED_TEST(LoopSpriteTest, AdvancesOnceItsFrameTimeIsReachedAndWraps) {
    entt::registry registry;
    const entt::entity looping = registry.create();
    TypeParam& sprite = registry.emplace<TypeParam>(looping);
    sprite.frame_count = 3;
    // Half a second per frame, with the timer starting at zero.
    registry.emplace<vorn::LoopSprite>(looping, vorn::LoopSprite{0.5f, 0.0f});
    const entt::entity still = registry.create();
    // This entity has no LoopSprite, so the system must leave its frame at 0.
    registry.emplace<TypeParam>(still).frame_count = 3;

    // Trace: at 0.25 s the timer is below 0.5, so frame 0. At 0.5 s it moves to frame 1, and at
    // 1.0 s to frame 2. At 1.5 s it wraps from the last of 3 frames back to 0, and at 2.0 s it
    // reaches 1. The timer ends at exactly 0.
    const int expected[] = {0, 1, 1, 2, 2, 0, 0, 1};  // every 0.25 s; 0.5 s per frame
    for (int want : expected) {
        vorn::loop_sprite_system(registry, 0.25f);
        EXPECT_EQ(registry.get<TypeParam>(looping).current_frame, want);
    }
    EXPECT_EQ(registry.get<vorn::LoopSprite>(looping).timer, 0.0f);
    EXPECT_EQ(registry.get<TypeParam>(still).current_frame, 0);
}

TEST(ParticleExplosion, EveryEmitterEmitsOneDriftingParticlePerTick) {
    EnemyScene scene;
    const kel::ResourceHandle texture = kel::make_resource_handle("assets/textures/flash.png", kel::ResourceType::Texture);
    const kel::ResourceHandle mesh = kel::make_resource_handle("assets/meshes/quad.obj", kel::ResourceType::Mesh);
    const glm::vec3 places[] = {glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(-40.0f, 0.0f, 9.0f)};
    for (const glm::vec3& at : places) {
        scene.world.create_entity("explosion").set_position(at).add_component<vorn::ParticleExplosion>(
            vorn::ParticleExplosion{texture, mesh});
    }
    // Seeds the C random generator so the drawn velocities repeat from run to run.
    std::srand(11);
    vorn::particle_explosion_system(scene.registry, scene.world);
    const auto first = scene.named("particle");
    ASSERT_EQ(first.size(), 2u);
    std::set<float> speeds;
    std::set<std::pair<float, float>> positions;
    for (const entt::entity particle : first) {
        const glm::vec3 at = scene.registry.get<kel::TransformComponent>(particle).position;
        // Only x and z are compared; each pair must equal the position of one emitter.
        positions.insert({at.x, at.z});
        const auto& sprite = scene.registry.get<kel::ParticleRenderComponent>(particle);
        EXPECT_EQ(sprite.texture, texture);
        EXPECT_EQ(sprite.mesh, mesh);
        EXPECT_EQ(sprite.frame_count, 3);
        EXPECT_EQ(sprite.current_frame, 0);
        EXPECT_FLOAT_EQ(scene.registry.get<kel::LifetimeComponent>(particle).time_left, 2.0f);
        const auto& loop = scene.registry.get<vorn::LoopSprite>(particle);
        EXPECT_FLOAT_EQ(loop.frame_time, 0.5f);
        EXPECT_EQ(loop.timer, 0.0f);
        const glm::vec3 v = scene.registry.get<kel::VelocityComponent>(particle).velocity;
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(v[axis], -10.0f);
            EXPECT_LE(v[axis], 10.0f);
            speeds.insert(v[axis]);
        }
    }
    EXPECT_EQ(positions, (std::set<std::pair<float, float>>{{1.0f, 3.0f}, {-40.0f, 9.0f}}));
    // Six components with more than three distinct values show that a fresh value is drawn for
    // each axis of each particle.
    EXPECT_GT(speeds.size(), 3u);  // drawn per axis and per particle

    // Particles do not emit: the next tick adds two more, not four.
    vorn::particle_explosion_system(scene.registry, scene.world);
    EXPECT_EQ(scene.named("particle").size(), 4u);
}

}  // namespace
