#pragma once
// One vertex array and buffer holding a triangle list of engine vertices.
#include <cstddef>

#include "kel/graphics/renderer.h"
#include "kel/resources/vertex.h"

namespace kel {

// Attributes 0-2: position, normal, texture coordinate (the mesh layout).
GpuMesh upload_vertex_buffer(const Vertex* vertices, std::size_t count);

}  // namespace kel
