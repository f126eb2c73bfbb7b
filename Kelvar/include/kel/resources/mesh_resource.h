#pragma once
#include <cstdint>

#include "kel/platform/arena.h"
#include "kel/resources/resource.h"
#include "kel/resources/vertex.h"

namespace kel {

// A triangle list (three vertices per triangle, no index buffer). The vertex
// array comes from the arena and belongs to the mesh.
class MeshResource : public Resource {
public:
    static constexpr ResourceType kType = ResourceType::Mesh;

    ~MeshResource() override { arena_release(vertices); }

    Vertex* vertices = nullptr;
    std::uint64_t vertex_count = 0;
};

}  // namespace kel
