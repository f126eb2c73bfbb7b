#pragma once
// The 40-byte vertex shared by map geometry and mesh resources.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace kel {

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec2 uv{0.0f};
    std::int32_t texture_index = 0;
    std::int32_t lightmap_index = 0;
};

static_assert(sizeof(Vertex) == 40);

}  // namespace kel
