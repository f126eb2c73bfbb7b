/*
 * Owns the Bullet collision world and runs it each frame. Tick copies each entity's transform into
 * its collision object, applies gravity to velocities, runs discrete detection and then hands the
 * contacts to handle_collisions. Add stores the entity in the object's user index, so contacts and
 * ray hits can be mapped back to entities. The members are built in order: the dispatcher needs
 * the configuration, and the world needs all three of the others.
 */
#include "kel/collision/collision_world.h"

#include "collision/bullet_conversions.h"
#include "collision/collision_contact.h"
#include "collision/inert_pairs.h"
#include "kel/core/profile.h"
#include "kel/core/require.h"
#include "kel/ecs/components.h"

namespace kel {

// The shape is wrapped in a fresh CollisionObject; the other constructor takes an object built
// elsewhere.
CollisionComponent::CollisionComponent(CollisionShapePtr shape, CollisionCallback callback_function,
                                       CollisionMotion movable_flag, bool solid_flag)
    : collision_object(new CollisionObject(std::move(shape))),
      callback(std::move(callback_function)),
      movable(movable_flag),
      solid(solid_flag) {}

CollisionComponent::CollisionComponent(btCollisionObject* object, CollisionCallback callback_function,
                                       CollisionMotion movable_flag, bool solid_flag)
    : collision_object(object), callback(std::move(callback_function)), movable(movable_flag), solid(solid_flag) {}

CollisionWorld::CollisionWorld()
    : m_configuration(std::make_unique<btDefaultCollisionConfiguration>()),
      m_dispatcher(std::make_unique<btCollisionDispatcher>(m_configuration.get())),
      m_broadphase(std::make_unique<btDbvtBroadphase>()),
      m_world(std::make_unique<btCollisionWorld>(m_dispatcher.get(), m_broadphase.get(), m_configuration.get())) {
    // With this callback, pairs of two inert objects get no contact points.
    m_dispatcher->setNearCallback(near_callback_skipping_inert_pairs);
}

CollisionWorld::~CollisionWorld() {
    btCollisionObjectArray& objects = m_world->getCollisionObjectArray();
    // Walked from the back, so removing an object cannot move one not yet visited. Every object
    // still in the world is deleted here.
    for (int i = objects.size() - 1; i >= 0; --i) {
        btCollisionObject* object = objects[i];
        m_world->removeCollisionObject(object);
        delete object;
    }
    // The unique_ptr members go in reverse order: world, broadphase, dispatcher, configuration.
}

void CollisionWorld::add(entt::entity entity, CollisionComponent& component) {
    btCollisionObject* object = component.collision_object;
    KEL_REQUIRE(object != nullptr && "a CollisionComponent needs a collision object");
    // The broadphase handle is set only while the object is in a world, so adding it twice fails
    // here.
    KEL_REQUIRE(object->getBroadphaseHandle() == nullptr && "collision object is already in the world");
    // Contacts and ray hits read this index back as the entity.
    object->setUserIndex(entity_to_user_index(entity));
    m_world->addCollisionObject(object, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

void CollisionWorld::remove(CollisionComponent& component) {
    btCollisionObject* object = component.collision_object;
    // A null object or one not in the world is ignored, so calling remove twice does nothing the
    // second time.
    if (object == nullptr || object->getBroadphaseHandle() == nullptr) return;
    m_world->removeCollisionObject(object);
}

void CollisionWorld::tick(float dt, entt::registry& registry) {
    KEL_PROFILE_FUNCTION();
    for (const entt::entity entity : registry.view<TransformComponent, CollisionComponent>()) {
        const TransformComponent& transform = registry.get<TransformComponent>(entity);
        const CollisionComponent& component = registry.get<CollisionComponent>(entity);
        btCollisionObject* object = component.collision_object;
        if (object != nullptr) {
            // Positions are pushed before detection so that contacts use this frame's transforms.
            // The role is marked again every frame because a callback may be set after the
            // component.
            object->setWorldTransform(to_bullet_transform(transform.rotation, transform.position));
            mark_contact_role(*object, component);
        }
    }

    for (const entt::entity entity : registry.view<VelocityComponent, GravityComponent>()) {
        const float multiplier = registry.get<GravityComponent>(entity).multiplier;
        // Gravity works along -z, scaled by the entity's multiplier. For example, m_gravity 800,
        // multiplier 0.5 and dt 0.01 lower velocity.z by 4.
        registry.get<VelocityComponent>(entity).velocity.z -= m_gravity * multiplier * dt;
    }

    // handle_collisions reads the manifolds that this call leaves in the dispatcher.
    m_world->performDiscreteCollisionDetection();
    handle_collisions(dt, registry);
}

void CollisionWorld::debug_draw(btIDebugDraw* drawer) {
    // Passing null detaches the drawer and draws nothing.
    m_world->setDebugDrawer(drawer);
    if (drawer == nullptr) return;
    drawer->setDebugMode(btIDebugDraw::DBG_DrawWireframe);
    m_world->debugDrawWorld();
}

}  // namespace kel
