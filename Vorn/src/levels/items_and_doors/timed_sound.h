#pragma once
// A short-lived entity that plays one flat sound; the lifetime system removes it.
#include <string>

#include "kel/ecs/components.h"
#include "kel/world/world.h"

namespace vorn {

inline void spawn_timed_sound(kel::World& world, std::string name, kel::ResourceHandle sound) {
    kel::Entity entity = world.create_entity(std::move(name));
    entity.add_component<kel::LifetimeComponent>(kel::LifetimeComponent{1.0f});
    entity.add_component<kel::AudioPlayerComponent>(
        kel::AudioPlayerComponent{1.0f, true, false, glm::vec3(0.0f), sound, kel::AudioMode::FlatOnce});
}

}  // namespace vorn
