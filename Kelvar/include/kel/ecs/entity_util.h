#pragma once
// Value handle of a registry and an entity, for building entities in one chained
// expression. It does not own the entity; every operation requires it to be valid.
#include <type_traits>
#include <utility>

#include "kel/core/require.h"
#include "kel/ecs/components.h"
#include "kel/ecs/registry.h"

namespace kel {

class Entity {
public:
    Entity(entt::registry* registry, entt::entity entity) : m_registry(registry), m_entity(entity) {
        KEL_REQUIRE(m_registry != nullptr);
    }

    entt::entity id() const { return m_entity; }
    entt::registry& registry() const { return *m_registry; }
    operator entt::entity() const { return m_entity; }

    // Adds the component unless the entity already has one, which is kept as it is.
    template <typename T, typename... Args>
    Entity& add_component(Args&&... args) {
        entt::registry& m_reg = *m_registry;
        KEL_REQUIRE(m_reg.valid(m_entity));
        if (!m_reg.any_of<T>(m_entity)) {
            m_reg.emplace<T>(m_entity, std::forward<Args>(args)...);
        }
        return *this;
    }

    template <typename T>
    T& get_component() {
        static_assert(!std::is_empty_v<T>, "tag components hold no data");
        entt::registry& m_reg = *m_registry;
        KEL_REQUIRE(m_reg.valid(m_entity));
        KEL_REQUIRE(m_reg.any_of<T>(m_entity));
        return m_reg.get<T>(m_entity);
    }

    // Each setter also copies the position into previous_position, so the collision
    // step sees no movement from a teleport.
    Entity& set_position(const glm::vec3& position) {
        TransformComponent& transform = transform_component();
        transform.position = position;
        transform.previous_position = transform.position;
        return *this;
    }

    Entity& set_rotation(const glm::quat& rotation) {
        TransformComponent& transform = transform_component();
        transform.rotation = rotation;
        transform.previous_position = transform.position;
        return *this;
    }

    Entity& set_scale(const glm::vec3& scale) {
        TransformComponent& transform = transform_component();
        transform.scale = scale;
        transform.previous_position = transform.position;
        return *this;
    }

private:
    TransformComponent& transform_component() {
        entt::registry& m_reg = *m_registry;
        KEL_REQUIRE(m_reg.valid(m_entity));
        KEL_REQUIRE(m_reg.any_of<TransformComponent>(m_entity));
        return m_reg.get<TransformComponent>(m_entity);
    }

    entt::registry* m_registry;
    entt::entity m_entity;
};

}  // namespace kel
