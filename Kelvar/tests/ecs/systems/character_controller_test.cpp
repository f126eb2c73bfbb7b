/*
 * Tests for character_controller_system on a collision scene with a flat floor topped at z = 0 and
 * one cylinder character resting on it. Each test sets fields of scene.input or of the character's
 * CharacterController, VelocityComponent and TransformComponent, runs one or more frames through
 * control, and then checks rotation, velocity or position. Forward is +Y and up is +Z. The body
 * only yaws, while the camera entity named by the controller also pitches. Tests that change the
 * global look_settings save and restore them, and the step-up test builds its own scene for each
 * case.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/ecs/systems/look_settings.h"
#include "support/collision_scene.h"
#include "support/log_capture.h"

namespace kel {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kRestingZ = 28.04f;  // cylinder half height 28 on a hull with margin 0.04

class CharacterControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An 800 × 800 box from z = -20 to 0 forms the floor the character starts on.
        scene.add_map(test::box_polygons({-400, -400, -20}, {400, 400, 0}));
        player = scene.add_character({0, 0, kRestingZ});
    }

    // The true argument is the flag that lets the controller act. NothingMovesWhileTheCursorIsFree
    // passes false to show that nothing changes without it.
    void control(float dt = kDt) { character_controller_system(scene.registry, scene.world, true, dt, scene.input); }
    TransformComponent& body() { return scene.registry.get<TransformComponent>(player); }
    TransformComponent& camera() { return scene.registry.get<TransformComponent>(controller().camera); }
    CharacterController& controller() { return scene.registry.get<CharacterController>(player); }
    glm::vec3& velocity() { return scene.registry.get<VelocityComponent>(player).velocity; }

    test::CollisionScene scene;
    entt::entity player = entt::null;
};

// A full mouse width at sensitivity 2 would ask for 2 radians of yaw, but the controller limits
// one frame to 1 radian. Forward (0, 1, 0) turned right by 1 radian is (sin 1, cos 1, 0).
TEST_F(CharacterControllerTest, MouseYawIsClampedToOneRadianPerFrame) {
    scene.input.mouse = {1.0f, 0.0f};  // a whole window width at sensitivity 2
    control();
    const glm::vec3 forward = body().rotation * glm::vec3(0, 1, 0);
    EXPECT_NEAR(forward.x, std::sin(1.0f), 1e-5f);  // turned right by exactly 1 radian
    EXPECT_NEAR(forward.y, std::cos(1.0f), 1e-5f);
    const glm::vec3 view = camera().rotation * glm::vec3(0, 1, 0);
    // The camera's view direction matches the body's forward, so yaw reaches the camera too.
    EXPECT_NEAR(glm::dot(view, forward), 1.0f, 1e-5f);
}

// A mouse y of -0.5 at sensitivity 2 pitches the camera up 1 radian. A second frame would reach 2
// radians, past straight up at about 1.571, so the pitch stays at 1 radian rather than stopping at
// the limit.
TEST_F(CharacterControllerTest, PitchStopsAtStraightUp) {
    scene.input.mouse = {0.0f, -0.5f};  // up by one radian per frame
    control();
    EXPECT_NEAR((camera().rotation * glm::vec3(0, 1, 0)).z, std::sin(1.0f), 1e-5f);
    control();  // two radians would pass straight up: refused
    EXPECT_NEAR((camera().rotation * glm::vec3(0, 1, 0)).z, std::sin(1.0f), 1e-5f);
    // The body never pitches.
    EXPECT_NEAR((body().rotation * glm::vec3(0, 1, 0)).z, 0.0f, 1e-6f);
}

TEST_F(CharacterControllerTest, StickLooksScaleWithFrameTime) {
    scene.input.right_stick = {0.5f, 0.0f};
    control(0.1f);  // yaw = 0.1 * 0.5 * 2 * 1.6 = 0.16
    const glm::vec3 forward = body().rotation * glm::vec3(0, 1, 0);
    // atan2(x, y) measures the turn from +Y toward +X, which is the yaw to the right.
    EXPECT_NEAR(std::atan2(forward.x, forward.y), 0.16f, 1e-5f);
}

// The player's look options: a scale for each device, and the vertical look inverted for both.
TEST_F(CharacterControllerTest, LookSettingsScaleEachDeviceAndInvertTheVertical) {
    struct Case {
        LookSettings settings;
        glm::vec2 mouse;
        glm::vec2 stick;
        float yaw;    // radians to the right
        float pitch;  // sine of the camera's pitch, up positive
    };
    // In the last two rows, mouse y -0.1 gives 0.1 × 2 = 0.2 radians up, so the view's z is sin
    // 0.2; inverting the vertical flips it to -sin 0.2.
    const Case cases[] = {
        {{2.0f, 1.0f, false}, {0.1f, 0.0f}, {0.0f, 0.0f}, 0.4f, 0.0f},       // 0.1 * 2 * 2
        {{1.0f, 0.5f, false}, {0.0f, 0.0f}, {0.5f, 0.0f}, 0.08f, 0.0f},      // 0.1 * 0.5 * 2 * 1.6 * 0.5
        {{1.0f, 1.0f, false}, {0.0f, -0.1f}, {0.0f, 0.0f}, 0.0f, std::sin(0.2f)},
        {{1.0f, 1.0f, true}, {0.0f, -0.1f}, {0.0f, 0.0f}, 0.0f, -std::sin(0.2f)},
    };
    // look_settings() is global, so it is saved here and restored after the loop.
    const LookSettings saved = look_settings();
    for (const Case& c : cases) {
        // Rotations accumulate between frames, so each case starts both body and camera from the
        // identity.
        body().rotation = glm::quat(1, 0, 0, 0);
        camera().rotation = glm::quat(1, 0, 0, 0);
        look_settings() = c.settings;
        scene.input.mouse = c.mouse;
        scene.input.right_stick = c.stick;
        control(0.1f);
        const glm::vec3 forward = body().rotation * glm::vec3(0, 1, 0);
        EXPECT_NEAR(std::atan2(forward.x, forward.y), c.yaw, 1e-5f);
        EXPECT_NEAR((camera().rotation * glm::vec3(0, 1, 0)).z, c.pitch, 1e-5f);
    }
    look_settings() = saved;
}

// The jump sets vertical speed to 192 and clears on_ground. The next airborne frame subtracts
// gravity of 9.807 × 32 = 313.824 units/s² times 1/60, about 5.23, leaving about 186.77. A
// grounded frame then zeroes the vertical speed.
TEST_F(CharacterControllerTest, JumpThenGravityUntilGroundContact) {
    controller().on_ground = true;
    scene.input.jump = true;
    control();
    EXPECT_FLOAT_EQ(velocity().z, 192.0f);
    EXPECT_FALSE(controller().on_ground);  // cleared after use

    control();
    EXPECT_FLOAT_EQ(velocity().z, 192.0f - 9.807f * 32.0f * kDt);

    controller().on_ground = true;
    control();
    EXPECT_EQ(velocity().z, 0.0f);
}

TEST_F(CharacterControllerTest, CeilingContactReversesAndClampsVerticalSpeed) {
    velocity().z = 100.0f + 9.807f * 32.0f * kDt;  // 100 after this frame's gravity
    controller().on_ceiling = true;
    control();
    EXPECT_FLOAT_EQ(velocity().z, -256.0f);  // -800 clamped to the walk speed
    EXPECT_FALSE(controller().on_ceiling);
}

// After 300 frames, five seconds at 1/60, the forward speed settles at speed × (1 − 9.5/60). That
// is 256 × 0.84167 ≈ 215.5 walking and 384 × 0.84167 ≈ 323.2 sprinting.
TEST_F(CharacterControllerTest, HeldDirectionSettlesJustBelowWalkAndRunSpeed) {
    struct Case {
        bool sprint;
        float speed;
    };
    for (const Case c : {Case{false, 256.0f}, Case{true, 384.0f}}) {
        // Velocity is reset so the sprint case does not start from the walking speed left by the
        // first case.
        velocity() = glm::vec3(0.0f);
        scene.input.forward = true;
        scene.input.sprint = c.sprint;
        for (int frame = 0; frame < 300; ++frame) {
            // on_ground is set before every frame so each step counts as grounded.
            controller().on_ground = true;
            control();
        }
        EXPECT_NEAR(velocity().y, c.speed * (1.0f - kDt * 9.5f), 1e-2f) << "sprint " << c.sprint;
        EXPECT_NEAR(velocity().x, 0.0f, 1e-3f);
    }
}

// Toggling flight zeroes the velocity and makes the collider non-solid. While flying, forward and
// fly_up each move 256 units per second, so half a second gives 128 on y and on z. With both
// released, the body holds still.
TEST_F(CharacterControllerTest, FlyingIgnoresGravityAndCollisionAndStopsWhenReleased) {
    velocity() = glm::vec3(50.0f, 0.0f, -20.0f);
    scene.input.toggle_fly = true;
    control();
    EXPECT_TRUE(controller().flying);
    EXPECT_FALSE(scene.registry.get<CollisionComponent>(player).solid);
    EXPECT_EQ(velocity(), glm::vec3(0.0f));

    const glm::vec3 start = body().position;
    scene.input.forward = true;
    scene.input.fly_up = true;
    control(0.5f);
    EXPECT_NEAR(body().position.y - start.y, 128.0f, 1e-3f);
    EXPECT_NEAR(body().position.z - start.z, 128.0f, 1e-3f);

    scene.input.forward = false;
    scene.input.fly_up = false;
    const glm::vec3 stopped = body().position;
    control(0.5f);
    EXPECT_EQ(body().position, stopped);
    EXPECT_EQ(velocity(), glm::vec3(0.0f));

    scene.input.toggle_fly = true;
    control();
    EXPECT_FALSE(controller().flying);
    EXPECT_TRUE(scene.registry.get<CollisionComponent>(player).solid);
}

// With bob_frequency 0 the camera stays exactly 24 units above the body; at 12 it also gains the
// controller's bob_offset on z.
TEST_F(CharacterControllerTest, CameraSitsAtEyeHeightPlusHeadBob) {
    controller().bob_frequency = 0.0f;
    velocity() = glm::vec3(0.0f, 200.0f, 0.0f);
    for (int frame = 0; frame < 10; ++frame) {
        controller().on_ground = true;
        control();
        EXPECT_EQ(camera().position, body().position + glm::vec3(0, 0, 24.0f));
    }

    controller().bob_frequency = 12.0f;
    velocity() = glm::vec3(0.0f, 200.0f, 0.0f);
    for (int frame = 0; frame < 10; ++frame) {
        controller().on_ground = true;
        // The forward speed is restored each frame so the character keeps moving while the bob
        // runs.
        velocity().y = 200.0f;
        control();
    }
    EXPECT_NE(controller().bob_offset, 0.0f);
    EXPECT_FLOAT_EQ(camera().position.z, body().position.z + 24.0f + controller().bob_offset);
}

// The cylinder collider is swapped for a box with the same half height of 28. The controller then
// logs an error on each frame and leaves the velocity at zero, even with forward held on the
// ground.
TEST_F(CharacterControllerTest, ANonCylinderCharacterIsSkippedWithAnError) {
    auto& collision = scene.registry.get<CollisionComponent>(player);
    // The old object is taken out of the world before it is deleted, and the replacement is added
    // back under the same entity.
    scene.world.remove(collision);
    delete collision.collision_object;
    collision.collision_object = new CollisionObject(make_collision_shape<btBoxShape>(btVector3(10, 10, 28)));
    scene.world.add(player, collision);
    scene.input.forward = true;
    controller().on_ground = true;

    test::LogCapture log;
    control();
    control();
    EXPECT_EQ(log.count(2, "The character controller doesn't have the correct collider shape, Please use the cylinder shape."), 2);
    EXPECT_EQ(velocity(), glm::vec3(0.0f));
}

TEST_F(CharacterControllerTest, NothingMovesWhileTheCursorIsFree) {
    scene.input.mouse = {0.3f, 0.2f};
    scene.input.forward = true;
    // With false, neither mouse look nor movement is applied.
    character_controller_system(scene.registry, scene.world, false, kDt, scene.input);
    EXPECT_EQ(velocity(), glm::vec3(0.0f));
    EXPECT_EQ(body().rotation, glm::identity<glm::quat>());
}

// One step-up case: the ledge's top height, the forward speed, whether a sloped quad replaces the
// box, and the expected rise of the body.
struct LedgeCase {
    const char* name;
    float height;
    float speed;
    bool sloped;
    float expected_rise;
};

TEST(CharacterStepUp, ClimbsOnlyLevelLedgesBetweenTheBoundsWhenMovingFastEnough) {
    const LedgeCase cases[] = {
        {"10-unit ledge", 10.0f, 200.0f, false, 10.5f},
        {"15-unit ledge", 15.0f, 200.0f, false, 15.5f},
        {"16-unit ledge is too high", 16.0f, 200.0f, false, 0.0f},
        {"slow walk does not probe", 5.0f, 10.0f, false, 0.0f},
        {"flat floor is no ledge", 0.0f, 200.0f, false, 0.0f},
        {"sloped top", 10.0f, 200.0f, true, 0.0f},
    };
    for (const LedgeCase& c : cases) {
        // Each case gets its own scene so earlier ledges do not remain in the world.
        test::CollisionScene scene;
        std::vector<std::vector<Vertex>> polygons = test::box_polygons({-400, -400, -20}, {400, 400, 0});
        // The sloped case adds a quad that rises from z = 8 at y = 10.5 to z = 14 at y = 60, which
        // the controller does not climb.
        if (c.sloped) {
            Vertex a, b, d, e;
            a.position = {-100, 10.5f, 8}, b.position = {100, 10.5f, 8};
            d.position = {100, 60, 14}, e.position = {-100, 60, 14};
            polygons.push_back({a, b, b, d, d, e, e, a});
        } else if (c.height > 0.0f) {
            // The level ledge starts 10.5 units ahead of the character and is c.height tall. A
            // climbable one lifts the body by height + 0.5 in one frame (10 → 10.5, 15 → 15.5),
            // while 16 is above the bound.
            test::append_box(polygons, {-100, 10.5f, 0}, {100, 200, c.height});
        }
        scene.add_map(polygons);
        const entt::entity player = scene.add_character({0, 0, kRestingZ});
        scene.registry.get<VelocityComponent>(player).velocity = {0, c.speed, 0};

        // One frame at 200 units/s is enough for the step check, while at 10 units/s the
        // controller does not probe.
        character_controller_system(scene.registry, scene.world, true, kDt, scene.input);

        // Bullet's ray cast stops up to ~0.1 short of large faces.
        EXPECT_NEAR(scene.registry.get<TransformComponent>(player).position.z - kRestingZ, c.expected_rise, 0.1f)
            << c.name;
    }
}

}  // namespace
}  // namespace kel
