/*
 * Runs the generic per-frame systems. Velocity moves transforms, and followers are placed at their
 * target plus an offset. Lifetimes count down and mark expired entities with DeathComponent, and
 * death_system destroys every marked entity at once. Marking and destroying are split so an
 * expired entity stays in the registry until death_system runs.
 */
#include "kel/ecs/systems.h"

#include "kel/core/profile.h"
#include "kel/ecs/components.h"

namespace kel {

void velocity_system(entt::registry& registry, float dt) {
    KEL_PROFILE_SCOPE("void velocity_system(entt::registry&, float)");
    registry.view<TransformComponent, const VelocityComponent>().each(
        [dt](TransformComponent& transform, const VelocityComponent& velocity) {
            // Plain Euler step: velocity (10, 0, 0) over dt 0.5 moves the entity 5 units along x.
            transform.position += velocity.velocity * dt;
        });
}

void follow_system(entt::registry& registry) {
    KEL_PROFILE_SCOPE("void follow_system(entt::registry&)");
    registry.view<TransformComponent, const FollowComponent>().each(
        [&registry](TransformComponent& transform, const FollowComponent& follow) {
            // A target destroyed during play leaves its followers where they are.
            const auto* target = registry.valid(follow.target)
                                     ? registry.try_get<const TransformComponent>(follow.target)
                                     : nullptr;
            if (target != nullptr) {
                transform.position = target->position + follow.offset;
            }
        });
}

void lifetime_system(entt::registry& registry, float dt) {
    KEL_PROFILE_SCOPE("void lifetime_system(entt::registry&, float)");
    registry.view<LifetimeComponent>().each([&registry, dt](entt::entity entity, LifetimeComponent& lifetime) {
        lifetime.time_left -= dt;
        // Strictly below zero: with 0.01 left and dt 0.016 the time becomes -0.006 and the entity
        // is marked; emplace_or_replace makes a second mark harmless.
        if (lifetime.time_left < 0.0f) {
            registry.emplace_or_replace<DeathComponent>(entity);
        }
    });
}

void death_system(entt::registry& registry) {
    KEL_PROFILE_SCOPE("void death_system(entt::registry&)");
    // Destroying the current entity of the walk is safe; the walk goes from the
    // last marked entity to the first.
    auto marked = registry.view<DeathComponent>();
    registry.destroy(marked.begin(), marked.end());
}

}  // namespace kel
