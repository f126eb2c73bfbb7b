/*
 * A test world for the enemy systems. The constructor gives every resource type a loader that
 * ignores the path and returns an empty arena object. The add_ helpers build entities the way the
 * game's spawners do. frame runs one engine frame with the caller's systems in the middle, and
 * named finds entities by name. The members depend on each other in declaration order: the audio
 * manager and the world take the resource manager, and registry is a reference into the world.
 */
#pragma once
// A world without a renderer holding what the enemy systems meet in a level: a
// player, enemies built like the spawners build them, walls, and map geometry.
// Sounds, textures and meshes load as empty resources, so handles are real.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "kel/collision/collision_shapes.h"
#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "kel/ecs/systems.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/platform/arena.h"
#include "kel/sound/audio_manager.h"
#include "kel/resources/audio_resource.h"
#include "kel/resources/mesh_resource.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"
#include "kel/world/world.h"
#include "levels/game_components.h"
#include "levels/levels.h"
#include "support/collision_scene.h"
#include "support/silent_audio.h"

namespace vorn::test {

// Assumes the entity has a NameComponent. The pointer stays valid only while that component and
// its string are unchanged.
inline const char* name_of(entt::registry& registry, entt::entity entity) {
    return registry.get<kel::NameComponent>(entity).name.c_str();
}

class EnemyScene {
public:
    // The audio manager is set first, then a loader per resource type. Any load_asset call after
    // this yields a valid handle without touching files or a device.
    EnemyScene() {
        resources.set_audio_manager(&audio);
        resources.set_loader(kel::ResourceType::Audio, [](kel::ResourceManager&, const std::string&) -> kel::Resource* {
            return kel::arena_new<kel::AudioResource>(nullptr);
        });
        resources.set_loader(kel::ResourceType::Texture, [](kel::ResourceManager&, const std::string&) -> kel::Resource* {
            return kel::arena_new<kel::TextureResource>();
        });
        resources.set_loader(kel::ResourceType::Mesh, [](kel::ResourceManager&, const std::string&) -> kel::Resource* {
            return kel::arena_new<kel::MeshResource>();
        });
    }

    // Like the level's player: a solid, movable z cylinder (10, 10, 28).
    entt::entity add_player(const glm::vec3& position) {
        kel::Entity player = world.create_entity("player");
        player.set_position(position)
            .add_component<kel::CharacterController>()
            .add_component<Player>()
            .add_component<kel::CollisionComponent>(
                kel::make_collision_shape<btCylinderShapeZ>(btVector3(10.0f, 10.0f, 28.0f)), kel::CollisionCallback{}, kel::CollisionMotion::Movable,
                true);
        return player;
    }

    entt::entity add_box(const std::string& name, const glm::vec3& center, const glm::vec3& half_extents, bool solid) {
        kel::Entity box = world.create_entity(name);
        box.set_position(center).add_component<kel::CollisionComponent>(
            kel::make_collision_shape<btBoxShape>(btVector3(half_extents.x, half_extents.y, half_extents.z)),
            kel::CollisionCallback{}, kel::CollisionMotion::Fixed, solid);
        return box;
    }

    // Map geometry as the map loader builds it: one flat hull per face.
    entt::entity add_map_box(const glm::vec3& min, const glm::vec3& max) {
        kel::Entity map = world.create_entity("map");
        map.add_component<kel::CollisionComponent>(kel::build_polygon_collision(kel::test::box_polygons(min, max)),
                                                   kel::CollisionCallback{}, kel::CollisionMotion::Fixed, true);
        return map;
    }

    // The turret head as the turret spawner makes it.
    entt::entity add_turret(const glm::vec3& position) {
        TurretComponent turret;
        turret.bullet_texture = world.load_asset("assets/textures/texture_turret_bullet.png", kel::ResourceType::Texture, false);
        kel::AudioPlayerComponent head_audio;
        head_audio.volume = 0.2f;
        kel::Entity head = world.create_entity("turret_head");
        head.set_position(position)
            .set_scale(glm::vec3(4.0f))
            .add_component<enemyHealth>(enemyHealth{40})
            .add_component<kel::CollisionComponent>(
                kel::make_collision_shape<btBoxShape>(btVector3(15.0f, 15.0f, 15.0f)), kel::CollisionCallback{}, kel::CollisionMotion::Fixed, false)
            .add_component<TurretComponent>(turret)
            .add_component<kel::AudioPlayerComponent>(head_audio);
        return head;
    }

    // The chaser as the chaser spawner makes it, with a given attack timer.
    entt::entity add_chaser(const glm::vec3& position, float attack_timer = 0.0f) {
        ChaseEnemyComponent chaser;
        chaser.projectile_texture =
            world.load_asset("assets/textures/texture_turret_bullet.png", kel::ResourceType::Texture, false);
        chaser.attack_timer = attack_timer;
        chaser.projectile_shape = kel::make_collision_shape<btSphereShape>(1.0f);
        kel::Entity entity = world.create_entity("chaser");
        entity.set_position(position)
            .set_scale(glm::vec3(25.0f, 30.0f, 21.0f))
            .add_component<enemyHealth>(enemyHealth{20})
            .add_component<kel::WorldSpriteRenderComponent>(kel::WorldSpriteRenderComponent{{}, {}, 7, 0, true})
            .add_component<ChaseEnemyComponent>(chaser)
            .add_component<kel::VelocityComponent>()
            .add_component<kel::CollisionComponent>(
                kel::make_collision_shape<btBoxShape>(btVector3(12.0f, 15.0f, 30.0f)), kel::CollisionCallback{}, kel::CollisionMotion::Movable, false);
        return entity;
    }

    // One frame in the engine's order, with the game's systems in place of the tick.
    void frame(float dt, const std::function<void(float)>& game_systems) {
        kel::velocity_system(registry, dt);
        game_systems(dt);
        world.tick(dt);
        kel::lifetime_system(registry, dt);
        kel::death_system(registry);
    }

    // Brings the collision world's bounds up to date without moving anything.
    void settle() { world.m_collision_world.tick(0.0f, registry); }

    // A linear scan in the registry's view order. Tests that take [0] or [1] depend on that order.
    std::vector<entt::entity> named(const std::string& name) {
        std::vector<entt::entity> found;
        for (const entt::entity entity : registry.view<kel::NameComponent>()) {
            if (registry.get<kel::NameComponent>(entity).name == name) found.push_back(entity);
        }
        return found;
    }

    // Declared first so it is built before the resource manager and the audio manager.
    kel::test::SilentAudio silent;
    kel::ResourceManager resources;
    kel::AudioManager audio{&resources};
    kel::World world{&resources, nullptr};
    // Refers to the world's own registry, so entities made through world and through registry are
    // the same ones.
    entt::registry& registry = world.m_registry;
};

}  // namespace vorn::test
