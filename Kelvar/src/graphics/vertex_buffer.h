#pragma once
// One vertex array and buffer holding a triangle list of engine vertices.
#include <cstddef>

#include "kel/graphics/renderer.h"
#include "kel/resources/vertex.h"

namespace kel {

// Attributes 0-2 (position, normal, texture coordinate) always; with
// `with_indices` also 3 and 4 (texture and lightmap index), as the map pass reads them.
GpuMesh upload_vertex_buffer(const Vertex* vertices, std::size_t count, bool with_indices);

}  // namespace kel
