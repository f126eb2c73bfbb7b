#include "kel/world/world.h"

#include <string_view>
#include <utility>
#include <vector>

#include <glm/ext/matrix_clip_space.hpp>

#include "collision/bullet_conversions.h"
#include "kel/core/log.h"
#include "kel/core/profile.h"
#include "kel/ecs/components.h"
#include "kel/graphics/renderer.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/gltf_resource.h"
#include "kel/resources/resource_manager.h"

namespace kel {

World::World(ResourceManager* resource_manager, Renderer* renderer)
    : m_resource_manager(resource_manager), m_renderer(renderer) {
    KEL_REQUIRE(m_resource_manager != nullptr);
    m_registry.on_construct<CameraComponent>().connect<&World::on_camera_constructed>(this);
    m_registry.on_destroy<CameraComponent>().connect<&World::on_camera_destroyed>(this);
    m_registry.on_construct<CollisionComponent>().connect<&World::on_collision_constructed>(this);
    m_registry.on_destroy<CollisionComponent>().connect<&World::on_collision_destroyed>(this);
}

World::~World() {
    // Collision objects leave the collision world before it goes.
    m_registry.clear();
    m_pending_deletes.clear();
}

Entity World::create_entity(std::string name) {
    const entt::entity entity = m_registry.create();
    m_registry.emplace<TransformComponent>(entity);
    m_registry.emplace<NameComponent>(entity, NameComponent{std::move(name)});
    return Entity(&m_registry, entity);
}

ResourceHandle World::load_asset(const std::string& path, ResourceType type, bool reload) {
    const bool was_loaded = m_resource_manager->is_loaded(path, type);
    ResourceHandle handle = m_resource_manager->load(path, type);
    if (!handle.is_valid()) return handle;
    if (was_loaded) {
        if (!reload) return handle;
        handle = m_resource_manager->reload_resource(handle);
        if (!handle.is_valid()) return handle;
    }
    upload(handle);
    return handle;
}

void World::upload(ResourceHandle handle) {
    if (!m_renderer) return;
    switch (handle.resource_type()) {
        case ResourceType::Texture: m_renderer->upload_texture(handle); break;
        case ResourceType::Mesh: m_renderer->upload_mesh(handle); break;
        case ResourceType::Bsp: m_renderer->load_bsp(handle); break;
        case ResourceType::Gltf: {
            const GltfResource* model = m_resource_manager->get<GltfResource>(handle);
            if (!model->textures.empty()) m_renderer->upload_texture(model->textures.front());
            if (model->mesh.is_valid()) m_renderer->upload_mesh(model->mesh);
            break;
        }
        default: break;
    }
}

bool World::map_file_loads(const std::string& path) const {
    // A trial load into a scratch manager: reloading a map unloads the running one
    // first, so a file that went bad must be caught before that. Its messages are
    // held back: the real read repeats them, and only a failed trial is the last read.
    std::vector<std::pair<int, std::string>> held;
    LogSink previous_sink = set_log_sink(
        [&held](int level, std::string_view text) { held.emplace_back(level, std::string(text)); });
    bool loads = false;
    {
        ResourceManager scratch;
        const ResourceHandle handle = scratch.load(path, ResourceType::Bsp);
        loads = handle.is_valid();
        if (loads) scratch.unload_resource(handle);
    }
    set_log_sink(std::move(previous_sink));
    if (!loads) {
        for (const auto& [level, text] : held) log(level, text);
    }
    return loads;
}

bool World::load_map(const std::string& path) {
    // A build not taken may still read nothing of a map, but it is of no use now.
    m_map_collision_build.discard();
    const bool was_loaded = m_resource_manager->is_loaded(path, ResourceType::Bsp);
    ResourceHandle handle;
    bool running_map_lost = false;
    if (was_loaded) {
        // Loading the same map again reads it from disk, so a recompiled map takes effect.
        if (map_file_loads(path)) {
            KEL_PROFILE_SCOPE("MapLoad: read");
            handle = m_resource_manager->reload_resource(make_resource_handle(path, ResourceType::Bsp));
            running_map_lost = !handle.is_valid();
        }
    } else {
        KEL_PROFILE_SCOPE("MapLoad: read");
        handle = m_resource_manager->load(path, ResourceType::Bsp);
    }
    if (!handle.is_valid()) {
        log_format(LOG_ERROR, "loading map %s failed", path.c_str());
        // The file changed between the trial and the real read: the running map is
        // unloaded, so nothing may name it any more.
        if (running_map_lost) forget_map();
        return false;
    }
    {
        // Copies the triangles out, then builds on a worker while the upload runs here.
        KEL_PROFILE_SCOPE("MapLoad: collision");
        m_map_collision_build.start(handle, *m_resource_manager->get<BspResource>(handle));
    }
    {
        KEL_PROFILE_SCOPE("MapLoad: upload");
        upload(handle);
    }

    const ResourceHandle previous = m_map.m_map_handle;
    if (previous.is_valid() && previous != handle && m_resource_manager->is_loaded(previous)) {
        m_resource_manager->unload_resource(previous);
    }
    clear_level();
    m_map.reset(handle);
    return true;
}

void World::clear_level() {
    m_registry.clear();
    // A level switch runs between frames, so no contact callback can still hold
    // these. Left for the next tick they would pile up while the game is paused
    // (over the main menu no tick runs), one map collision per reload.
    m_pending_deletes.clear();
}

void World::forget_map() {
    clear_level();
    m_map.reset(ResourceHandle{});
    if (m_renderer) m_renderer->unload_bsp();
}

bool World::has_map() const {
    return m_map.m_map_handle.is_valid() && m_resource_manager->is_loaded(m_map.m_map_handle);
}

void World::start_without_map() {
    clear_level();
    KEL_REQUIRE(m_game_begin_play != nullptr);
    KEL_REQUIRE(m_game_user != nullptr);
    m_game_begin_play(*m_game_user);
    add_default_camera_if_none();
}

std::string World::current_map_path() const {
    const std::string* path = m_resource_manager->path_of(m_map.m_map_handle);
    return path ? *path : std::string();
}

void World::start_map() {
    const ResourceHandle map_handle = m_map.m_map_handle;
    if (!has_map()) {
        log(LOG_WARNING, "No map is loaded, so there is no level to start");
        return;
    }
    clear_level();

    const BspResource& map = *m_resource_manager->get<BspResource>(map_handle);
    Entity map_entity = create_entity("map");
    if (!m_registry.any_of<CollisionComponent>(map_entity)) {
        KEL_PROFILE_SCOPE("MapLoad: collision");
        btCollisionObject* collision = m_map_collision_build.take(map_handle);
        if (collision == nullptr) collision = m_collision_world.build_map_collision(map);
        map_entity.add_component<CollisionComponent>(collision, CollisionCallback{}, kel::CollisionMotion::Fixed, true);
    }

    {
        KEL_PROFILE_SCOPE("MapLoad: entities");
        m_map.parse_entities(current_map_path(), map);

        KEL_REQUIRE(m_game_begin_play != nullptr);
        KEL_REQUIRE(m_game_user != nullptr);
        m_game_begin_play(*m_game_user);

        m_map.spawn_entities(*this);
    }

    add_default_camera_if_none();
}

void World::add_default_camera_if_none() {
    if (m_camera == entt::null) {
        log(LOG_WARNING, "No camera was found. Spawning one in at {0,0,0}");
        create_entity("kel_default_camera")
            .add_component<CameraComponent>(
                CameraComponent{glm::perspectiveRH_NO(1.3962634f, 1.7777778f, 0.1f, 5000.0f)});
    }
}

void World::tick(float dt) {
    KEL_PROFILE_SCOPE("World::tick");
    if (m_game_tick) {
        KEL_PROFILE_SCOPE("GameTick");
        m_game_tick(*m_game_user, dt);
    }
    {
        KEL_PROFILE_SCOPE("CollisionStep");
        m_collision_world.tick(dt, m_registry);
    }
    m_pending_deletes.clear();
}

void World::on_camera_constructed(entt::registry&, entt::entity entity) { track_camera(entity, false); }
void World::on_camera_destroyed(entt::registry&, entt::entity entity) { track_camera(entity, true); }

void World::track_camera(entt::entity entity, bool destroyed) {
    if (entity == m_camera) {
        // The current camera goes: the most recently packed other camera takes over.
        m_camera = entt::null;
        const entt::sparse_set& cameras = m_registry.storage<CameraComponent>();
        for (auto it = cameras.begin(); it != cameras.end(); ++it) {
            if (*it != entity) {
                m_camera = *it;
                break;
            }
        }
        return;
    }
    if (destroyed || m_camera != entt::null) return;
    KEL_REQUIRE(m_registry.all_of<CameraComponent>(entity));
    m_camera = entity;
}

void World::on_collision_constructed(entt::registry& registry, entt::entity entity) {
    CollisionComponent& component = registry.get<CollisionComponent>(entity);
    // Where the entity stands from the start: a ray or probe made before the next
    // collision step must not find the object at the world origin.
    const auto* transform = registry.try_get<TransformComponent>(entity);
    if (transform != nullptr && component.collision_object != nullptr) {
        component.collision_object->setWorldTransform(to_bullet_transform(transform->rotation, transform->position));
    }
    m_collision_world.add(entity, component);
}

void World::on_collision_destroyed(entt::registry& registry, entt::entity entity) {
    CollisionComponent& component = registry.get<CollisionComponent>(entity);
    m_collision_world.remove(component);
    // Destroyed at the end of the next tick: a contact callback may still be running.
    if (component.collision_object) m_pending_deletes.emplace_back(component.collision_object);
    component.collision_object = nullptr;
}

}  // namespace kel
