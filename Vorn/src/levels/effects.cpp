/*
 * Drives per-frame sprite animation and particle bursts. loop_sprite_system steps each looping
 * screen, world and particle sprite through its frames on that entity's own timer.
 * particle_explosion_system adds one new particle per ParticleExplosion entity on each call; each
 * particle gets a random velocity, a two-second lifetime and a LoopSprite. Those particles carry a
 * ParticleRenderComponent, so the next loop_sprite_system call animates them.
 */
#include <cstdlib>
#include <vector>

#include "kel/ecs/components.h"
#include "kel/world/world.h"
#include "levels/levels.h"

namespace vorn {
namespace {

template <class Sprite>
void advance_loop_sprites(entt::registry& registry, float dt) {
    // A frame advances once the timer reaches frame_time, and the timer then restarts at zero
    // without keeping the remainder. With frame_time 0.5 and dt 0.3, the timer reads 0.3 and then
    // 0.6, so the frame advances on every second call. Past frame_count the frame wraps back to 0.
    registry.view<Sprite, LoopSprite>().each([dt](Sprite& sprite, LoopSprite& loop) {
        loop.timer += dt;
        if (loop.frame_time > loop.timer) return;
        loop.timer = 0.0f;
        ++sprite.current_frame;
        if (sprite.current_frame >= sprite.frame_count) sprite.current_frame = 0;
    });
}

// rand() spread evenly over [-10, 10]. Dividing by half of RAND_MAX (16383.5 where
// rand() stops at 32767) keeps the range on C libraries with a larger RAND_MAX.
float random_particle_speed() {
    const double unit = static_cast<double>(std::rand()) / (static_cast<double>(RAND_MAX) * 0.5) - 1.0;
    return static_cast<float>(unit * 10.0);
}

}  // namespace

void loop_sprite_system(entt::registry& registry, float dt) {
    advance_loop_sprites<kel::ScreenSpriteRenderComponent>(registry, dt);
    advance_loop_sprites<kel::WorldSpriteRenderComponent>(registry, dt);
    advance_loop_sprites<kel::ParticleRenderComponent>(registry, dt);
}

void particle_explosion_system(entt::registry& registry, kel::World& world) {
    struct Emission {
        glm::vec3 position;
        ParticleExplosion sprite;
    };
    // Particles get transforms too; collect the emitters before creating any.
    std::vector<Emission> emissions;
    // Each call reads the emitter's position and sprite again. Nothing here removes
    // ParticleExplosion, so every call adds one more particle for each emitter that still has it.
    registry.view<kel::TransformComponent, ParticleExplosion>().each(
        [&emissions](const kel::TransformComponent& transform, const ParticleExplosion& explosion) {
            emissions.push_back({transform.position, explosion});
        });
    for (const Emission& emission : emissions) {
        kel::Entity particle = world.create_entity("particle");
        particle.set_position(emission.position);
        particle.add_component<kel::ParticleRenderComponent>(
            kel::ParticleRenderComponent{emission.sprite.texture, emission.sprite.mesh, 3, 0});
        // Each axis is drawn separately, so the starting velocity lies anywhere in a cube of side
        // 20 around zero, not on a sphere.
        const float x = random_particle_speed();
        const float y = random_particle_speed();
        const float z = random_particle_speed();
        particle.add_component<kel::VelocityComponent>(kel::VelocityComponent{glm::vec3(x, y, z)})
            .add_component<kel::LifetimeComponent>(kel::LifetimeComponent{2.0f})
            .add_component<LoopSprite>(LoopSprite{0.5f, 0.0f});
    }
}

}  // namespace vorn
