#pragma once
// The collision world: every entity with a CollisionComponent mirrored as a
// Bullet collision object (collision detection only, no dynamics). Once per
// frame it copies transforms in, applies gravity, finds contacts, calls both
// entities' callbacks for every contact point and pushes movable solid entities
// out of what they penetrate. It also answers ray queries.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <glm/vec3.hpp>

#include "kel/collision/collision_shapes.h"
#include "kel/ecs/registry.h"
#include "kel/resources/vertex.h"

namespace kel {

class BspResource;
struct CollisionContact;

// One contact point as seen by one of the two entities.
struct CollisionData {
    entt::entity self = entt::null;
    entt::entity other = entt::null;
    // Bullet's normal on the pair's second object, pointing from the second object
    // towards the first; both entities get the same vector.
    glm::vec3 normal{0.0f};
    glm::vec3 position_on_self{0.0f};
    glm::vec3 position_on_other{0.0f};
    glm::vec3 local_point_self{0.0f};
    glm::vec3 local_point_other{0.0f};
    float distance = 0.0f;  // negative while penetrating
};

using CollisionCallback = std::function<void(CollisionData)>;

// Whether the collision response may move an entity (stored as the int32 it always was).
enum class CollisionMotion : std::int32_t { Fixed = 0, Movable = 1 };

struct CollisionComponent {
    // Owned by the world's bookkeeping: added when the component is constructed,
    // deleted after the component is destroyed. Its user index is the entity.
    btCollisionObject* collision_object = nullptr;
    CollisionCallback callback;  // may be empty
    CollisionMotion movable = CollisionMotion::Fixed;
    bool solid = false;          // contacts between two solid entities are resolved

    CollisionComponent() = default;
    // A new object carrying the shape; the object keeps the shape alive.
    CollisionComponent(CollisionShapePtr shape, CollisionCallback callback, CollisionMotion movable, bool solid);
    // An object made with new (for instance by build_map_collision); ownership passes on.
    CollisionComponent(btCollisionObject* object, CollisionCallback callback, CollisionMotion movable, bool solid);
};

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f};  // not normalised by the query
    float length = 0.0f;
};

struct RayCollisionData {
    entt::entity entity = entt::null;
    const btCollisionObject* object = nullptr;
    // Which part of the shape was hit (compound child index in m_triangleIndex),
    // copied out of Bullet's callback; empty when Bullet gives none.
    std::optional<btCollisionWorld::LocalShapeInfo> shape_info;
    glm::vec3 normal{0.0f};  // as Bullet reports it
    float fraction = 0.0f;   // 0..1 along the ray
};

class CollisionWorld {
public:
    CollisionWorld();
    ~CollisionWorld();
    CollisionWorld(const CollisionWorld&) = delete;
    CollisionWorld& operator=(const CollisionWorld&) = delete;

    // Registry hooks: a constructed component's object enters the world with the
    // entity as its user index; a destroyed one's object leaves it (the caller
    // deletes the object later).
    void add(entt::entity entity, CollisionComponent& component);
    void remove(CollisionComponent& component);

    // The map's static collision object: one triangle mesh of the first model's faces
    // (fans as the renderer draws them). Returned object is owned by the caller.
    btCollisionObject* build_map_collision(const BspResource& map);

    void tick(float dt, entt::registry& registry);
    // The contact step of tick: callbacks and the push-out response.
    void handle_collisions(float dt, entt::registry& registry);

    // Every object the ray enters, nearest first. A convex shape containing the
    // ray's origin is not reported.
    std::vector<RayCollisionData> send_ray(const Ray& ray) const;

    // Wireframe of every object through the drawer.
    void debug_draw(btIDebugDraw* drawer);

    btCollisionWorld& bullet_world() { return *m_world; }
    const btCollisionWorld& bullet_world() const { return *m_world; }

private:
    std::unique_ptr<btDefaultCollisionConfiguration> m_configuration;
    std::unique_ptr<btCollisionDispatcher> m_dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_broadphase;
    std::unique_ptr<btCollisionWorld> m_world;

public:
    float m_gravity = 9.81f;

private:
    // Contact points of the current step, copied out of Bullet before any callback
    // runs, so callbacks that add or remove objects cannot disturb the iteration.
    std::vector<CollisionContact> m_contacts;
};

// Polygons as convex hulls in one compound, wrapped in a new collision object.
// Polygons whose corners are not finite, or that span no area, are skipped.
btCollisionObject* build_polygon_collision(const std::vector<std::vector<Vertex>>& polygons);

// The triangles of the map's collision mesh (the world model's face fans), with a warning
// logged for faces that give none. Building the mesh from them needs nothing else of the map.
struct MapCollisionTriangles {
    std::vector<float> positions;  // x, y, z of every map vertex
    std::vector<int> indices;      // three per triangle
    int skipped_faces = 0;
};
MapCollisionTriangles map_collision_triangles(const BspResource& map);

// One static mesh shape over triangles (three indices each into x, y, z positions), in a new
// collision object; an empty compound when there are none. The object owns the arrays.
btCollisionObject* build_triangle_mesh_collision(std::vector<float> positions, std::vector<int> indices);

}  // namespace kel
