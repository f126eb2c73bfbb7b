#pragma once
// First-person character movement: mouse and stick look, acceleration with
// friction, sprint, jump, gravity, step-up onto low ledges, head bob and a
// free-flying mode that passes through everything.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "kel/ecs/registry.h"

namespace kel {

class CollisionWorld;
struct CollisionComponent;
struct TransformComponent;

struct CharacterController {
    entt::entity camera = entt::null;  // carries the view: pitch and eye position
    float look_sensitivity = 2.0f;
    float eye_height = 24.0f;
    float walk_speed = 256.0f;  // also the limit of the vertical speed
    float run_speed = 384.0f;   // also the limit of each horizontal velocity component
    float jump_speed = 192.0f;
    float friction = 9.5f;          // damping rate of the horizontal velocity, per second
    float gravity = 9.807f;         // falls at gravity * 32 units/s^2
    float min_step_height = 0.3f;   // ledges strictly between the two are stepped up
    float max_step_height = 16.0f;
    float bob_frequency = 12.0f;  // 0 disables head bob
    float bob_amplitude = 4.0f;
    float bob_offset = 0.0f;
    float bob_time = 0.0f;
    bool flying = false;
    float fly_speed = 256.0f;
    bool on_ground = false;   // set by the character's collision callback, cleared each step
    bool on_ceiling = false;  // likewise
    float horizontal_speed = 0.0f;
};

// What the controller asks of the input devices, in the order it asks.
enum class CharacterAction {
    Forward,    // held: W or Up
    Back,       // held: S or Down
    Left,       // held: A or Left
    Right,      // held: D or Right
    Sprint,     // held: Left Shift, or the left trigger fully down
    FlyUp,      // held: Space or D-pad up
    FlyDown,    // held: Left Shift or D-pad down
    ToggleFly,  // pressed: N
    Jump,       // pressed: Space or gamepad A
};

class CharacterInput {
public:
    virtual ~CharacterInput() = default;
    virtual glm::vec2 mouse_delta() = 0;  // fractions of the window size
    virtual glm::vec2 look_stick() = 0;   // right stick, y positive downwards
    virtual glm::vec2 move_stick() = 0;   // left stick, y positive downwards
    virtual bool held(CharacterAction action) = 0;
    // Edge query: may consume the press (a key latch), so it is asked only where used.
    virtual bool pressed(CharacterAction action) = 0;
};

// The keyboard, mouse and gamepad as Input reports them.
CharacterInput& device_character_input();

// Moves every entity with TransformComponent, VelocityComponent,
// CharacterController and CollisionComponent. Does nothing while the cursor is
// not locked (a menu owns the mouse).
void character_controller_system(entt::registry& registry, CollisionWorld& collision_world, bool cursor_locked,
                                 float dt, CharacterInput& input);

// One character's step. The camera transform belongs to controller.camera.
void step_character(TransformComponent& body, glm::vec3& velocity, CharacterController& controller,
                    CollisionComponent& collision, TransformComponent& camera,
                    const CollisionWorld& collision_world, CharacterInput& input, float dt);

}  // namespace kel
