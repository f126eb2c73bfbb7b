// The player entity with its camera and gun model, and its contact callback.
#include "kel/collision/collision_shapes.h"
#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "kel/ecs/entity_util.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/world/world.h"
#include "levels/levels.h"
#include "settings/settings_apply.h"

namespace vorn {
namespace {

kel::CharacterController player_controller(entt::entity camera) {
    kel::CharacterController c;
    c.camera = camera;
    c.look_sensitivity = 2.0f;
    c.eye_height = 24.0f;
    c.walk_speed = 256.0f;
    c.run_speed = 384.0f;
    c.jump_speed = 192.0f;
    c.friction = 9.5f;
    c.gravity = 9.807f;
    c.min_step_height = 0.3f;
    c.max_step_height = 16.0f;
    c.bob_frequency = 12.0f;
    c.bob_amplitude = 4.0f;
    c.bob_offset = 0.0f;
    c.bob_time = 0.0f;
    c.flying = false;
    c.fly_speed = 256.0f;
    c.on_ground = false;
    c.on_ceiling = false;
    c.horizontal_speed = 0.0f;
    return c;
}

}  // namespace

entt::entity create_player(kel::World& world) {
    // The first camera of a fresh registry becomes the world's current camera.
    kel::Entity camera = world.create_entity("camera");
    camera.add_component<kel::CameraComponent>(kel::CameraComponent{player_projection(current_settings())});

    // Mesh and texture are filled when a gun is taken in hand.
    kel::Entity gun_model = world.create_entity("Player_Gun_Visuals");
    gun_model.add_component<kel::MeshRenderComponent>(
        kel::MeshRenderComponent{kel::ResourceHandle{}, kel::ResourceHandle{}, true, false});

    kel::Entity player = world.create_entity("player");
    Player state;
    state.gun_model = gun_model.id();
    kel::AudioPlayerComponent audio;
    audio.volume = 1.0f;

    entt::registry& registry = world.m_registry;
    auto on_contact = [&registry](kel::CollisionData data) { player_contact(registry, data); };
    player.add_component<kel::VelocityComponent>(kel::VelocityComponent{glm::vec3(0.0f)})
        .add_component<kel::CharacterController>(player_controller(camera.id()))
        .add_component<Player>(state)
        .add_component<kel::AudioPlayerComponent>(audio)
        .add_component<kel::CollisionComponent>(
            kel::make_collision_shape<btCylinderShapeZ>(btVector3(10.0f, 10.0f, 28.0f)), on_contact, kel::CollisionMotion::Movable, true);
    return player.id();
}

// Feeds ground and ceiling contacts to the character controller, which reads
// and clears them in its next step. Only solid things count.
void player_contact(entt::registry& registry, const kel::CollisionData& data) {
    if (!registry.valid(data.self) || !registry.valid(data.other)) return;
    const auto* other = registry.try_get<kel::CollisionComponent>(data.other);
    if (other == nullptr || !other->solid) return;
    auto* controller = registry.try_get<kel::CharacterController>(data.self);
    if (controller == nullptr) return;
    if (data.normal.z < -0.1f) controller->on_ground = true;
    if (data.normal.z > 0.1f) controller->on_ceiling = true;
}

}  // namespace vorn
