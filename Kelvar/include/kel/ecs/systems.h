#pragma once
// The engine's generic per-frame systems over the world's registry.
#include "kel/ecs/registry.h"

namespace kel {

class AudioManager;

// position += velocity * dt for every entity with a transform and a velocity.
void velocity_system(entt::registry& registry, float dt);

// Keeps followers at their target's position plus their offset.
void follow_system(entt::registry& registry);

// Counts lifetimes down and marks an entity with DeathComponent once its time
// drops below zero.
void lifetime_system(entt::registry& registry, float dt);

// Destroys every entity marked with DeathComponent, last marked first.
void death_system(entt::registry& registry);

// Serves the sound requests of AudioPlayerComponents: sets the sound's mode from the
// request's mode (0 flat once, 1 positional once, 2 flat loop, 3 positional loop)
// and starts it. An unknown mode logs an error every frame until it changes.
void audio_player_system(entt::registry& registry, AudioManager& audio_manager);

}  // namespace kel
