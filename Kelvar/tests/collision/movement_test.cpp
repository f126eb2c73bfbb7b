// A first-person character walking through box geometry with the whole game
// step: controller, velocity, collision step with contact callbacks.
#include <gtest/gtest.h>

#include <algorithm>

#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "support/collision_scene.h"

namespace kel {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kRestingZ = 28.04f;

// A floor with, ahead of the start (+y), either a wall or a ledge of the given height.
struct Course {
    float obstacle_start_y = 100.0f;
    float obstacle_height = 100.0f;
    float obstacle_depth = 40.0f;
};

class Movement : public ::testing::Test {
protected:
    void build(const Course& course) {
        std::vector<std::vector<Vertex>> polygons = test::box_polygons({-300, -300, -20}, {300, 600, 0});
        const float y = course.obstacle_start_y;
        test::append_box(polygons, {-300, y, 0}, {300, y + course.obstacle_depth, course.obstacle_height});
        scene.add_map(polygons);
        player = scene.add_character({0, 0, kRestingZ + 1.0f});
        for (int frame = 0; frame < 30; ++frame) scene.step(kDt);  // land
    }

    // Runs frames and returns the highest body position reached.
    float run(int frames) {
        float highest = position().z;
        for (int frame = 0; frame < frames; ++frame) {
            scene.step(kDt);
            highest = std::max(highest, position().z);
        }
        return highest;
    }

    glm::vec3 position() { return scene.registry.get<TransformComponent>(player).position; }
    CharacterController& controller() { return scene.registry.get<CharacterController>(player); }

    test::CollisionScene scene;
    entt::entity player = entt::null;
};

TEST_F(Movement, StandsStillOnTheFloor) {
    build({});
    EXPECT_NEAR(position().z, kRestingZ, 0.01f);
    run(60);
    EXPECT_NEAR(position().z, kRestingZ, 0.01f);
    EXPECT_NEAR(position().y, 0.0f, 1e-3f);
}

TEST_F(Movement, WalkingIntoAWallStops) {
    build({100.0f, 100.0f});
    scene.input.forward = true;
    run(180);
    EXPECT_LE(position().y, 100.0f - 10.0f + 0.1f);
    EXPECT_GT(position().y, 100.0f - 10.0f - 1.0f);  // it got there, pressed against the wall
    EXPECT_NEAR(position().z, kRestingZ, 0.05f);
}

TEST_F(Movement, ClimbsATenUnitStep) {
    build({100.0f, 10.0f, 400.0f});
    scene.input.forward = true;
    run(120);
    EXPECT_GT(position().y, 110.0f);
    EXPECT_NEAR(position().z, kRestingZ + 10.0f, 0.05f);
}

TEST_F(Movement, DoesNotClimbASixteenUnitStep) {
    build({100.0f, 16.0f, 400.0f});
    scene.input.forward = true;
    run(120);
    EXPECT_LE(position().y, 90.1f);
    EXPECT_NEAR(position().z, kRestingZ, 0.05f);
}

TEST_F(Movement, AJumpRisesAndLandsBackOnTheFloor) {
    build({});
    controller().on_ground = true;
    scene.input.jump = true;
    const float highest = run(120);
    // v^2 / 2g with g = 9.807 * 32, less a little for the discrete steps.
    EXPECT_GT(highest - kRestingZ, 50.0f);
    EXPECT_LT(highest - kRestingZ, 62.0f);
    EXPECT_NEAR(position().z, kRestingZ, 0.05f);
    EXPECT_EQ(scene.registry.get<VelocityComponent>(player).velocity.z, 0.0f);
}

TEST_F(Movement, FlyingPassesThroughWalls) {
    build({100.0f, 100.0f});
    scene.input.toggle_fly = true;
    scene.input.forward = true;
    run(60);  // 256 units in a second
    EXPECT_GT(position().y, 200.0f);
    EXPECT_NEAR(position().z, kRestingZ, 0.05f);
}

TEST_F(Movement, ARayFromTheEyeDoesNotHitTheCharacterItself) {
    build({100.0f, 100.0f});
    const glm::vec3 eye = scene.registry.get<TransformComponent>(controller().camera).position;
    const std::vector<RayCollisionData> hits = scene.world.send_ray(Ray{eye, {0, 1, 0}, 100000.0f});
    ASSERT_FALSE(hits.empty());
    EXPECT_NE(hits.front().entity, player);
    EXPECT_NEAR(hits.front().fraction * 100000.0f, 100.0f - 0.04f, 0.2f);  // the wall
}

}  // namespace
}  // namespace kel
