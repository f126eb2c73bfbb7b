/*
 * Moves first-person characters each frame from input. Mouse and stick turn the body and camera,
 * the cylinder collider is probed ahead for low ledges to climb, and either free flight or walking
 * with acceleration, friction, jumping and gravity updates the character. step_character runs
 * these parts in a fixed order on one entity, and character_controller_system calls it for each
 * character while the cursor is locked.
 */
#include "kel/ecs/systems/character_controller_system.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "kel/collision/collision_shapes.h"
#include "kel/collision/collision_world.h"
#include "kel/core/log.h"
#include "kel/core/profile.h"
#include "kel/core/require.h"
#include "kel/ecs/components.h"
#include "kel/ecs/systems/look_settings.h"

namespace kel {

namespace {

constexpr float kStepMinSpeed = 16.0f;       // slower characters do not probe for ledges
constexpr float kStepProbeMargin = 0.5f;     // beyond the radius and the minimum step
constexpr float kStepRayLength = 100000.0f;
constexpr float kStepLift = 0.5f;            // extra height so the body clears the ledge's edge
constexpr float kLevelNormalTolerance = 0.00001f;
// Ledge heights come out of a ray hit and a resting height, both a few float
// steps off; this much below a bound still counts as the bound.
constexpr float kStepHeightTolerance = 0.001f;
constexpr float kStickLookRate = 1.6f;
constexpr float kBobSmoothing = 10.0f;
constexpr float kGravityScale = 32.0f;       // controller gravity is in units of 1/32 map units
constexpr float kCeilingBounce = -8.0f;

const glm::vec3 kWorldUp(0.0f, 0.0f, 1.0f);
const glm::vec3 kLocalRight(1.0f, 0.0f, 0.0f);
const glm::vec3 kLocalForward(0.0f, 1.0f, 0.0f);

// Casts a ray straight down from a point just past the body's edge in the direction of travel, and
// subtracts the hit distance from the body's half height to get the ledge height. With half_height
// 28 and a hit 10 units down the step is 18; with min_step_height 8 and max_step_height 24 on
// level ground the body rises 18.5. This is only called above kStepMinSpeed, so the division by
// horizontal_speed never divides by zero.
void step_up(TransformComponent& body, const glm::vec3& velocity, const CharacterController& controller,
             float radius, float half_height, const CollisionWorld& collision_world) {
    const glm::vec3 direction = glm::vec3(velocity.x, velocity.y, 0.0f) / controller.horizontal_speed;
    const glm::vec3 probe = body.position + direction * (radius + controller.min_step_height + kStepProbeMargin);
    const std::vector<RayCollisionData> hits =
        collision_world.send_ray(Ray{probe, glm::vec3(0.0f, 0.0f, -1.0f), kStepRayLength});
    if (hits.empty()) return;
    const float step = half_height - hits.front().fraction * kStepRayLength;
    const bool climbable = step > controller.min_step_height + kStepHeightTolerance &&
                           step < controller.max_step_height - kStepHeightTolerance;
    // Only a surface whose normal is straight up counts, so a slope hit by the ray never lifts the
    // body.
    const bool level = std::fabs(hits.front().normal.z - 1.0f) < kLevelNormalTolerance;
    if (climbable && level) body.position.z += step + kStepLift;
}

void look(TransformComponent& body, TransformComponent& camera, float sensitivity, CharacterInput& input, float dt) {
    const LookSettings& options = look_settings();
    glm::vec2 mouse = input.mouse_delta() * options.mouse_scale;
    glm::vec2 stick = input.look_stick() * options.stick_scale;
    if (options.invert_vertical) {
        mouse.y = -mouse.y;
        stick.y = -stick.y;
    }

    // The mouse delta is already per frame and is not scaled by dt, while the stick is a rate and
    // is; the turn per frame is capped at one radian either way.
    const float yaw = std::clamp(dt * stick.x * sensitivity * kStickLookRate + mouse.x * sensitivity, -1.0f, 1.0f);
    const glm::quat turn = glm::angleAxis(-yaw, kWorldUp);
    // The yaw is applied on the world side of both rotations so body and camera turn together
    // about the vertical whatever the camera's pitch; renormalising stops rounding from building
    // up.
    body.rotation = glm::normalize(turn * body.rotation);
    camera.rotation = glm::normalize(turn * camera.rotation);

    const float pitch =
        std::clamp(dt * stick.y * sensitivity * kStickLookRate * 0.5f + mouse.y * sensitivity, -1.0f, 1.0f);
    // Pitch turns about the camera's own right axis, hence the multiplication on the right, and
    // only the camera pitches, never the body.
    const glm::quat candidate = camera.rotation * glm::angleAxis(-pitch, kLocalRight);
    // Past straight up or down |x| would exceed |w|: keep the previous pitch.
    if (std::fabs(candidate.w) >= std::fabs(candidate.x)) camera.rotation = candidate;
}

void head_bob(CharacterController& controller, float dt) {
    // Airborne, flying or with no bob frequency, the offset is left exactly as it is.
    if (controller.bob_frequency == 0.0f || !controller.on_ground || controller.flying) return;
    if (controller.horizontal_speed > kStepMinSpeed) {
        const float t = controller.bob_time;
        controller.bob_time = t + dt;
        const float target = std::sin(t * controller.bob_frequency) * controller.bob_amplitude;
        // Eases toward the sine target by dt times 10 of the gap; at dt 0.016 that closes 16
        // percent of it this frame.
        controller.bob_offset += (target - controller.bob_offset) * dt * kBobSmoothing;
    } else {
        controller.bob_offset += (0.0f - controller.bob_offset) * dt * kBobSmoothing;
    }
}

// Flight moves the position directly and ignores velocity; up and down follow the world axis
// rather than the body's facing.
void fly(TransformComponent& body, const CharacterController& controller, CharacterInput& input, float dt) {
    const float distance = controller.fly_speed * dt;
    const glm::vec3 forward = body.rotation * kLocalForward;
    const glm::vec3 right = body.rotation * kLocalRight;
    const glm::vec2 stick = input.move_stick();

    glm::vec3 p = body.position;
    p += forward * (-stick.y * distance) + right * (stick.x * distance);
    if (input.held(CharacterAction::Forward)) p += forward * distance;
    if (input.held(CharacterAction::Back)) p -= forward * distance;
    if (input.held(CharacterAction::Left)) p -= right * distance;
    if (input.held(CharacterAction::Right)) p += right * distance;
    if (input.held(CharacterAction::FlyUp)) p.z += distance;
    if (input.held(CharacterAction::FlyDown)) p.z -= distance;
    body.position = p;
}

// Builds the walking velocity from input: acceleration scales with the chosen speed and friction,
// vertical speed comes from a jump or gravity, and the result is clamped and damped horizontally
// before velocity_system applies it.
void walk(const TransformComponent& body, glm::vec3& v, CharacterController& controller, CharacterInput& input,
          float dt) {
    const float speed = input.held(CharacterAction::Sprint) ? controller.run_speed : controller.walk_speed;
    const float acceleration = speed * controller.friction * dt;
    const glm::vec3 forward = body.rotation * kLocalForward;
    const glm::vec3 right = body.rotation * kLocalRight;
    const glm::vec2 stick = input.move_stick();

    v += forward * (-stick.y * acceleration) + right * (stick.x * acceleration);
    if (input.held(CharacterAction::Forward)) v += forward * acceleration;
    if (input.held(CharacterAction::Back)) v -= forward * acceleration;
    if (input.held(CharacterAction::Left)) v -= right * acceleration;
    if (input.held(CharacterAction::Right)) v += right * acceleration;

    if (controller.on_ground) {
        if (input.pressed(CharacterAction::Jump)) {
            v.z += controller.jump_speed;
        } else {
            // Standing with no jump, vertical speed is zeroed so gravity does not build up while
            // on the ground.
            v.z = 0.0f;
        }
    } else {
        v.z -= controller.gravity * kGravityScale * dt;
    }
    // Touching a ceiling reverses vertical speed and multiplies it by 8; the clamp below then
    // limits it to walk_speed.
    if (controller.on_ceiling) v.z *= kCeilingBounce;

    v.x = std::clamp(v.x, -controller.run_speed, controller.run_speed);
    v.y = std::clamp(v.y, -controller.run_speed, controller.run_speed);
    v.z = std::clamp(v.z, -controller.walk_speed, controller.walk_speed);

    v.x *= 1.0f - dt * controller.friction;
    v.y *= 1.0f - dt * controller.friction;

    // Both contact flags are cleared here, so the next step sees them true only if something sets
    // them again in between.
    controller.on_ground = false;
    controller.on_ceiling = false;
}

}  // namespace

LookSettings& look_settings() {
    // One settings object for the whole program, built on first use and shared by every character.
    static LookSettings settings;
    return settings;
}

void step_character(TransformComponent& body, glm::vec3& velocity, CharacterController& controller,
                    CollisionComponent& collision, TransformComponent& camera,
                    const CollisionWorld& collision_world, CharacterInput& input, float dt) {
    float radius = 0.0f;
    float half_height = 0.0f;
    // A collider that is not a cylinder stops the step before anything moves.
    if (!cylinder_half_extents(collision.collision_object, radius, half_height)) {
        log(LOG_ERROR, "The character controller doesn't have the correct collider shape, Please use the cylinder shape.");
        return;
    }

    // Horizontal speed is taken from last frame's velocity, before walk changes it, and feeds both
    // the ledge probe and the head bob.
    controller.horizontal_speed = std::hypot(velocity.x, velocity.y);
    if (controller.horizontal_speed > kStepMinSpeed && !controller.flying) {
        step_up(body, velocity, controller, radius, half_height, collision_world);
    }

    look(body, camera, controller.look_sensitivity, input, dt);
    head_bob(controller, dt);

    if (input.pressed(CharacterAction::ToggleFly)) {
        controller.flying = !controller.flying;
        // Flying characters stop colliding, and the velocity is zeroed so walking resumes from
        // rest.
        collision.solid = !controller.flying;
        velocity = glm::vec3(0.0f);
    }

    if (controller.flying) {
        fly(body, controller, input, dt);
    } else {
        walk(body, velocity, controller, input, dt);
    }

    camera.position = glm::vec3(body.position.x, body.position.y,
                                body.position.z + controller.eye_height + controller.bob_offset);
}

void character_controller_system(entt::registry& registry, CollisionWorld& collision_world, bool cursor_locked,
                                 float dt, CharacterInput& input) {
    KEL_PROFILE_FUNCTION();
    // With the cursor free, as in the pause menu, no character turns or moves.
    if (!cursor_locked) return;
    auto view = registry.view<TransformComponent, VelocityComponent, CharacterController, CollisionComponent>();
    for (const entt::entity entity : view) {
        CharacterController& controller = registry.get<CharacterController>(entity);
        // Every character must name a live camera entity with a transform.
        KEL_REQUIRE(registry.valid(controller.camera) && registry.all_of<TransformComponent>(controller.camera));
        step_character(registry.get<TransformComponent>(entity), registry.get<VelocityComponent>(entity).velocity,
                       controller, registry.get<CollisionComponent>(entity),
                       registry.get<TransformComponent>(controller.camera), collision_world, input, dt);
    }
}

}  // namespace kel
