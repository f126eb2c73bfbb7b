#pragma once
// Everything that belongs to the loaded level: the entity registry, the map's
// entities and spawners, the collision world, the current camera and the game's
// level functions. A map switch runs load_map, then start_map.
#include <memory>
#include <string>
#include <vector>

#include "kel/collision/collision_world.h"
#include "kel/ecs/entity_util.h"
#include "kel/ecs/registry.h"
#include "kel/resources/resource.h"
#include "kel/world/background_map_collision.h"
#include "kel/world/map.h"

class btCollisionObject;

namespace kel {

class Engine;
class Renderer;
class ResourceManager;

using GameBeginPlay = void (*)(Engine& engine);
using GameTick = void (*)(Engine& engine, float dt);

class World {
public:
    // The renderer may be null (tests, tools): assets are then not uploaded.
    World(ResourceManager* resource_manager, Renderer* renderer);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // A new entity with a default transform and a name.
    Entity create_entity(std::string name);
    // Loads through the resource manager and hands new (or reloaded) textures,
    // meshes, maps and glTF models to the renderer.
    ResourceHandle load_asset(const std::string& path, ResourceType type, bool reload);
    entt::entity get_camera() const { return m_camera; }

    void set_begin_play(GameBeginPlay begin_play, Engine* user) {
        m_game_begin_play = begin_play;
        m_game_user = user;
    }
    void set_tick(GameTick game_tick, Engine* user) {
        m_game_tick = game_tick;
        m_game_user = user;
    }

    // Loads a compiled map and empties the registry for it. On failure (logged)
    // false is returned and the running level stays as it is; only when a reload
    // passed its trial read but the real read failed is the running map gone, and
    // the world is then left without a map (has_map() false, registry empty).
    bool load_map(const std::string& path);
    // Rebuilds the level of the current map: collision, entities, begin-play, spawners.
    void start_map();
    // Whether a map is loaded to run a level on.
    bool has_map() const;
    // With no map to run: the game's begin-play over an empty scene, with the
    // default camera, so that its menu can be used.
    void start_without_map();
    // The game's tick, then the collision step with every contact callback.
    void tick(float dt);

    // Path of the current map as the resource manager recorded it (empty when none).
    std::string current_map_path() const;

    bool m_cursor_locked = true;
    entt::registry m_registry;
    entt::entity m_camera = entt::null;
    GameBeginPlay m_game_begin_play = nullptr;
    GameTick m_game_tick = nullptr;
    ResourceManager* m_resource_manager = nullptr;
    Renderer* m_renderer = nullptr;
    Engine* m_game_user = nullptr;
    Map m_map;
    CollisionWorld m_collision_world;
    std::vector<std::unique_ptr<btCollisionObject>> m_pending_deletes;

private:
    // Started by load_map, taken by the start_map that follows it.
    BackgroundMapCollision m_map_collision_build;

    void on_camera_constructed(entt::registry& registry, entt::entity entity);
    void on_camera_destroyed(entt::registry& registry, entt::entity entity);
    void on_collision_constructed(entt::registry& registry, entt::entity entity);
    void on_collision_destroyed(entt::registry& registry, entt::entity entity);
    void track_camera(entt::entity entity, bool destroyed);
    void upload(ResourceHandle handle);
    bool map_file_loads(const std::string& path) const;
    void forget_map();
    // Empties the registry for another level and deletes the collision objects it left.
    void clear_level();
    void add_default_camera_if_none();
};

}  // namespace kel
