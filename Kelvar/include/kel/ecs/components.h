#pragma once
// The engine's components: plain data, default-constructible, copied by value.
// Vectors are 32-bit floats; quaternions are stored x, y, z, w; resource handles
// are null by default and entity references default to entt::null.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "kel/ecs/registry.h"
#include "kel/resources/resource.h"

namespace kel {

struct TransformComponent {
    glm::vec3 position{0.0f};
    glm::quat rotation = glm::identity<glm::quat>();
    glm::vec3 scale{1.0f};
    // Position at the end of the last collision step; the entity handle's setters
    // also write it.
    glm::vec3 previous_position{0.0f};
};

struct NameComponent {
    std::string name;
};

struct VelocityComponent {
    glm::vec3 velocity{0.0f};  // map units per second
};

struct GravityComponent {
    float multiplier = 0.0f;
};

struct CameraComponent {
    glm::mat4 projection{1.0f};
};

struct FollowComponent {
    entt::entity target = entt::null;
    glm::vec3 offset{0.0f};
};

struct LifetimeComponent {
    float time_left = 0.0f;  // seconds
};

// Marks an entity for destruction by death_system.
struct DeathComponent {};

// How an audio player plays its sound (stored as the int it always was).
enum class AudioMode : int { FlatOnce = 0, PositionalOnce = 1, FlatLooping = 2, PositionalLooping = 3 };

struct AudioPlayerComponent {
    float volume = 0.0f;
    bool play = false;
    bool playing = false;
    glm::vec3 position{0.0f};
    ResourceHandle sound;
    AudioMode mode = AudioMode::FlatOnce;
};

struct MeshRenderComponent {
    ResourceHandle mesh;
    ResourceHandle texture;
    bool material_flag_0 = false;
    bool material_flag_1 = false;
};

struct BillboardRenderComponent {
    ResourceHandle texture;
    bool upright = false;
    bool material_flag_1 = false;
};

struct WorldSpriteRenderComponent {
    ResourceHandle texture;
    ResourceHandle mesh;
    int frame_count = 0;
    int current_frame = 0;
    bool upright = false;
};

struct ParticleRenderComponent {
    ResourceHandle texture;
    ResourceHandle mesh;
    int frame_count = 0;
    int current_frame = 0;
};

struct ScreenSpriteRenderComponent {
    ResourceHandle texture;
    glm::vec2 position{0.0f};  // normalised device coordinates of the top-left corner
    float scale = 0.0f;
    int frame_count = 0;
    int current_frame = 0;
};

struct LineRenderComponent {
    glm::vec3 end{0.0f};
    glm::vec3 colour{0.0f};
};

struct AxisRenderComponent {
    float length = 1.0f;
};

struct PointLightComponent {
    glm::vec3 colour{0.0f};
    float range = 0.0f;
    bool casts_shadows = false;
};

// A light record set by the game's light spawner; the engine reads none of it.
struct PointLight {
    glm::vec4 values{0.0f};
    glm::vec4 reserved{0.0f};
};

// Reserved render kind: visited by the scene submission, never drawn. It carries a
// handle so it is not a tag (tags are left out of view callbacks).
struct SkeletalMeshComponent {
    ResourceHandle model;
};

}  // namespace kel
