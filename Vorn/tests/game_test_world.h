#pragma once
// A World without renderer or audio device for game-system tests: texture, mesh
// and sound loads are faked and recorded, and helpers build a player and a floor.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kel/collision/collision_shapes.h"
#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "kel/platform/arena.h"
#include "kel/sound/audio_manager.h"
#include "kel/resources/audio_resource.h"
#include "kel/resources/mesh_resource.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"
#include "kel/world/world.h"
#include "levels/game_components.h"
#include "support/silent_audio.h"

namespace vorn::test {

class GameTestWorld : public ::testing::Test {
protected:
    GameTestWorld() {
        m_resources.set_audio_manager(&m_audio);
        m_resources.set_loader(kel::ResourceType::Texture, [this](kel::ResourceManager&, const std::string& path) {
            m_loaded.push_back(path);
            return static_cast<kel::Resource*>(kel::arena_new<kel::TextureResource>());
        });
        m_resources.set_loader(kel::ResourceType::Mesh, [this](kel::ResourceManager&, const std::string& path) {
            m_loaded.push_back(path);
            return static_cast<kel::Resource*>(kel::arena_new<kel::MeshResource>());
        });
        m_resources.set_loader(kel::ResourceType::Audio, [this](kel::ResourceManager&, const std::string& path) {
            m_loaded.push_back(path);
            return static_cast<kel::Resource*>(kel::arena_new<kel::AudioResource>(nullptr));
        });
    }

    entt::registry& registry() { return m_world.m_registry; }

    bool was_loaded(const std::string& path) const {
        return std::find(m_loaded.begin(), m_loaded.end(), path) != m_loaded.end();
    }

    // A player body like the game's: an upright cylinder, movable and solid.
    entt::entity add_player(const glm::vec3& position = glm::vec3(0.0f)) {
        kel::Entity player = m_world.create_entity("player");
        player.set_position(position);
        player.add_component<Player>();
        player.add_component<kel::CollisionComponent>(
            kel::make_collision_shape<btCylinderShapeZ>(btVector3(10.0f, 10.0f, 28.0f)), kel::CollisionCallback{}, kel::CollisionMotion::Movable,
            true);
        return player.id();
    }

    Player& player(entt::entity entity) { return registry().get<Player>(entity); }

    // A static slab whose top face lies at the given height.
    entt::entity add_floor(float top) {
        kel::Entity floor = m_world.create_entity("floor");
        floor.set_position(glm::vec3(0.0f, 0.0f, top - 10.0f));
        floor.add_component<kel::CollisionComponent>(
            kel::make_collision_shape<btBoxShape>(btVector3(1000.0f, 1000.0f, 10.0f)), kel::CollisionCallback{}, kel::CollisionMotion::Fixed,
            true);
        return floor.id();
    }

    // Calls the entity's installed collision callback as the collision step would.
    void touch(entt::entity self, entt::entity other) {
        const kel::CollisionComponent& collision = registry().get<kel::CollisionComponent>(self);
        ASSERT_TRUE(collision.callback) << "no contact callback installed";
        const kel::CollisionCallback callback = collision.callback;
        kel::CollisionData data;
        data.self = self;
        data.other = other;
        callback(data);
    }

    // Entities carrying the name, oldest first.
    std::vector<entt::entity> named(const std::string& name) {
        std::vector<entt::entity> found;
        for (const entt::entity entity : registry().view<kel::NameComponent>()) {
            if (registry().get<kel::NameComponent>(entity).name == name) found.push_back(entity);
        }
        std::reverse(found.begin(), found.end());
        return found;
    }

    // The most recently added entity with the component (views walk newest first).
    template <typename Component>
    entt::entity newest() {
        for (const entt::entity entity : registry().view<Component>()) return entity;
        return entt::null;
    }

    static kel::ResourceHandle handle_of(const std::string& path, kel::ResourceType type) {
        return kel::make_resource_handle(path, type);
    }

    kel::test::SilentAudio m_silent;
    kel::ResourceManager m_resources;
    kel::AudioManager m_audio{&m_resources};
    kel::World m_world{&m_resources, nullptr};
    std::vector<std::string> m_loaded;
};

}  // namespace vorn::test
