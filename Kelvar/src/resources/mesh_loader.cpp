// Wavefront OBJ files to triangle-list meshes (first shape only).
#include <cstring>
#include <string>
#include <vector>

#include <tiny_obj_loader.h>

#include "kel/core/log.h"
#include "kel/core/profile.h"
#include "kel/platform/arena.h"
#include "kel/resources/mesh_resource.h"
#include "kel/resources/resource_manager.h"

namespace kel {
namespace {

// Logs one error line naming the model and the reason; callers still return null themselves.
void fail(const std::string& path, const char* reason) {
    log_format(LOG_ERROR, "Error while loading model %s, error: %s", path.c_str(), reason);
}

// Reads `width` floats of element `index`; -1 (absent in the file) reads as zeros.
// Any other index outside the array makes the file invalid.
bool read_element(const std::vector<tinyobj::real_t>& values, int index, int width, float* out) {
    if (index == -1) {
        for (int i = 0; i < width; ++i) out[i] = 0.0f;
        return true;
    }
    // The count of whole elements is values.size() / width; e.g. 9 floats at width 3 give elements
    // 0 to 2, so index 3 is rejected.
    if (index < 0 || std::size_t(index) >= values.size() / std::size_t(width)) return false;
    for (int i = 0; i < width; ++i) out[i] = values[std::size_t(index) * width + i];
    return true;
}

}  // namespace

Resource* load_mesh_resource(const std::string& path) {
    KEL_PROFILE_FUNCTION();
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning;
    std::string error;
    // The two trailing true arguments ask tinyobjloader to triangulate polygons and to fall back
    // to default vertex colours.
    const bool loaded = tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, path.c_str(),
                                         nullptr, true, true);
    if (!warning.empty()) {
        log_format(LOG_WARNING, "Warning while loading model %s, warning: %s", path.c_str(), warning.c_str());
    }
    // A non-empty error text fails the load even when LoadObj reported success.
    if (!error.empty()) {
        fail(path, error.c_str());
        return nullptr;
    }
    if (!loaded) {
        log_format(LOG_ERROR, "Error while loading model %s.", path.c_str());
        return nullptr;
    }
    if (shapes.empty()) {
        fail(path, "the file has no shape");
        return nullptr;
    }

    // Only the first shape is read; any further shapes are ignored.
    const tinyobj::mesh_t& mesh = shapes.front().mesh;
    std::vector<Vertex> vertices;
    // Each face corner becomes its own vertex with no sharing, so the index count bounds the
    // vertex count.
    vertices.reserve(mesh.indices.size());
    // `corner` walks mesh.indices in step with the per-face corner counts, including the corners
    // of skipped faces.
    std::size_t corner = 0;
    for (unsigned char corner_count : mesh.num_face_vertices) {
        // Stops when a face claims more corners than there are indices left, keeping every read
        // inside the index array.
        if (corner + corner_count > mesh.indices.size()) break;
        // Only triangles belong in a triangle list; triangulation leaves none otherwise.
        if (corner_count != 3) {
            corner += corner_count;
            continue;
        }
        for (int k = 0; k < 3; ++k, ++corner) {
            const tinyobj::index_t& index = mesh.indices[corner];
            Vertex vertex;
            // A missing position (-1) fails the whole load, while a missing normal or texture
            // coordinate reads as zeros.
            if (index.vertex_index == -1 || !read_element(attrib.vertices, index.vertex_index, 3, &vertex.position.x) ||
                !read_element(attrib.normals, index.normal_index, 3, &vertex.normal.x) ||
                !read_element(attrib.texcoords, index.texcoord_index, 2, &vertex.uv.x)) {
                fail(path, "a face refers to a vertex, normal or texture coordinate that does not exist");
                return nullptr;
            }
            vertices.push_back(vertex);
        }
    }
    if (vertices.empty()) {
        fail(path, "the first shape has no triangles");
        return nullptr;
    }

    // The vertices are copied into arena memory so the resource outlives the local vector; if the
    // resource itself cannot be allocated, the array goes back to the arena.
    auto* array = static_cast<Vertex*>(arena_allocate(vertices.size() * sizeof(Vertex), alignof(Vertex)));
    if (!array) return nullptr;
    std::memcpy(static_cast<void*>(array), vertices.data(), vertices.size() * sizeof(Vertex));
    MeshResource* resource = arena_new<MeshResource>();
    if (!resource) {
        arena_release(array);
        return nullptr;
    }
    resource->vertices = array;
    // The count is three times the number of triangles kept from the first shape.
    resource->vertex_count = vertices.size();
    return resource;
}

}  // namespace kel
