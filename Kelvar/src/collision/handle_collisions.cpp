// The contact step: callbacks of both entities for every contact point, then
// the push-out of movable solid entities (largest correction per axis).
#include <map>

#include "collision/bullet_conversions.h"
#include "collision/collision_contact.h"
#include "kel/collision/contact_response.h"
#include "kel/collision/collision_world.h"
#include "kel/core/log.h"
#include "kel/core/profile.h"
#include "kel/ecs/components.h"

namespace kel {

namespace {

// The same contact seen from the other object: first and second exchanged, the normal turned.
CollisionContact swapped(const CollisionContact& c) {
    return {c.entity_b,      c.entity_a,      -c.normal, c.position_on_b, c.position_on_a,
            c.local_point_b, c.local_point_a, c.distance};
}

void collect_contacts(btCollisionDispatcher& dispatcher, std::vector<CollisionContact>& contacts) {
    contacts.clear();
    const int manifold_count = dispatcher.getNumManifolds();
    for (int i = 0; i < manifold_count; ++i) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        const entt::entity a = user_index_to_entity(manifold->getBody0()->getUserIndex());
        const entt::entity b = user_index_to_entity(manifold->getBody1()->getUserIndex());
        // Bullet files a convex shape against a triangle mesh with the mesh second, whatever the
        // pair's order. The map's mesh is reported first, as the map (made before anything that
        // touches it) always was: callbacks keep reading the normals' sign as they did.
        const bool mesh_second = manifold->getBody1()->getCollisionShape()->isConcave() &&
                                 !manifold->getBody0()->getCollisionShape()->isConcave();
        for (int k = 0; k < manifold->getNumContacts(); ++k) {
            const btManifoldPoint& point = manifold->getContactPoint(k);
            const CollisionContact contact{
                a, b, to_glm(point.m_normalWorldOnB), to_glm(point.getPositionWorldOnA()),
                to_glm(point.getPositionWorldOnB()), to_glm(point.m_localPointA), to_glm(point.m_localPointB),
                point.getDistance()};
            contacts.push_back(mesh_second ? swapped(contact) : contact);
        }
    }
}

// Looked up afresh at every use: a callback may add or remove components, which
// can move the others in their pool.
CollisionComponent* find_component(entt::registry& registry, entt::entity entity) {
    if (!registry.valid(entity)) return nullptr;
    return registry.try_get<CollisionComponent>(entity);
}

void call_back(entt::registry& registry, entt::entity self, const CollisionData& data) {
    CollisionComponent* component = find_component(registry, self);
    if (component == nullptr || !component->callback) return;
    // A copy, so the callback may replace or remove its own component while it runs.
    const CollisionCallback callback = component->callback;
    callback(data);
}

void sync_object_transform(entt::registry& registry, entt::entity entity, const TransformComponent& transform) {
    const CollisionComponent* component = registry.try_get<CollisionComponent>(entity);
    if (component != nullptr && component->collision_object != nullptr) {
        component->collision_object->setWorldTransform(to_bullet_transform(transform.rotation, transform.position));
    }
}

}  // namespace

void CollisionWorld::handle_collisions(float /*dt*/, entt::registry& registry) {
    KEL_PROFILE_FUNCTION();
    collect_contacts(*m_dispatcher, m_contacts);

    std::map<entt::entity, CorrectionRecord> corrections;  // applied in ascending entity order
    for (const CollisionContact& contact : m_contacts) {
        if (find_component(registry, contact.entity_a) == nullptr ||
            find_component(registry, contact.entity_b) == nullptr) {
            // Only a callback that destroyed an entity of this step gets here.
            log_format(LOG_ERROR,
                       "Collision contact between entities %u and %u skipped: one of them lost its "
                       "collision component during the collision step",
                       entt::to_integral(contact.entity_a), entt::to_integral(contact.entity_b));
            continue;
        }

        call_back(registry, contact.entity_a,
                  CollisionData{contact.entity_a, contact.entity_b, contact.normal, contact.position_on_a,
                                contact.position_on_b, contact.local_point_a, contact.local_point_b,
                                contact.distance});
        call_back(registry, contact.entity_b,
                  CollisionData{contact.entity_b, contact.entity_a, contact.normal, contact.position_on_b,
                                contact.position_on_a, contact.local_point_b, contact.local_point_a,
                                contact.distance});

        const CollisionComponent* a = find_component(registry, contact.entity_a);
        const CollisionComponent* b = find_component(registry, contact.entity_b);
        if (a == nullptr || b == nullptr || !a->solid || !b->solid) continue;
        if (a->movable == CollisionMotion::Movable) {
            merge_correction(corrections[contact.entity_a], push_out_vector(contact.normal, contact.distance, -1.0f));
        }
        if (b->movable == CollisionMotion::Movable) {
            merge_correction(corrections[contact.entity_b], push_out_vector(contact.normal, contact.distance, 1.0f));
        }
    }

    for (const auto& [entity, record] : corrections) {
        if (!registry.valid(entity)) continue;
        TransformComponent* transform = registry.try_get<TransformComponent>(entity);
        if (transform == nullptr) continue;
        transform->position += record.correction;
        sync_object_transform(registry, entity, *transform);

        if (transform->position.z == transform->previous_position.z &&
            registry.all_of<VelocityComponent, GravityComponent>(entity) &&
            is_ceiling_correction(record.correction)) {
            registry.get<VelocityComponent>(entity).velocity.z = 0.0f;
        }
    }

    for (const entt::entity entity : registry.view<TransformComponent>()) {
        TransformComponent& transform = registry.get<TransformComponent>(entity);
        transform.previous_position = transform.position;
    }
}

}  // namespace kel
