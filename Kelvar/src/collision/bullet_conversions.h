#pragma once
// glm <-> Bullet value conversions used by the collision code.
#include <btBulletCollisionCommon.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "kel/ecs/registry.h"

namespace kel {

inline btVector3 to_bullet(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 to_glm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }

inline btTransform to_bullet_transform(const glm::quat& rotation, const glm::vec3& position) {
    return btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), to_bullet(position));
}

// Objects carry their entity in the user index; -1 (Bullet's default) reads as null.
inline int entity_to_user_index(entt::entity entity) {
    return static_cast<int>(entt::to_integral(entity));
}
inline entt::entity user_index_to_entity(int index) {
    return static_cast<entt::entity>(static_cast<std::uint32_t>(index));
}

}  // namespace kel
