#pragma once
// One contact point of the frame, copied out of Bullet's manifolds.
#include <glm/vec3.hpp>

#include "kel/ecs/registry.h"

namespace kel {

struct CollisionContact {
    entt::entity entity_a = entt::null;  // the manifold's first object
    entt::entity entity_b = entt::null;  // its second object
    glm::vec3 normal{0.0f};              // on B, pointing from B towards A
    glm::vec3 position_on_a{0.0f};
    glm::vec3 position_on_b{0.0f};
    glm::vec3 local_point_a{0.0f};
    glm::vec3 local_point_b{0.0f};
    float distance = 0.0f;
};

}  // namespace kel
