/*
 * Uploads a vertex array once as static data into a new buffer and records its layout in a new
 * vertex array object; the two are returned together as the mesh handle.
 */
#include "graphics/vertex_buffer.h"

#include "graphics/gl_includes.h"

namespace kel {

GpuMesh upload_vertex_buffer(const Vertex* vertices, std::size_t count) {
    GpuMesh gpu;
    glGenVertexArrays(1, &gpu.vertex_array);
    glGenBuffers(1, &gpu.buffer);
    glBindVertexArray(gpu.vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * sizeof(Vertex)), vertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Offsets 0, 12 and 24 bytes hold three floats, three floats, then two floats, with a stride
    // of one Vertex.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(24));
    glBindVertexArray(0);
    return gpu;
}

}  // namespace kel
