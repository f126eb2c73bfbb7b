// GPU copies of textures and meshes, found by resource id.
#include <glm/common.hpp>

#include "graphics/gl_includes.h"
#include "graphics/vertex_buffer.h"
#include "kel/core/log.h"
#include "kel/graphics/renderer.h"
#include "kel/resources/mesh_resource.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"
#include "kel/resources/vertex.h"

namespace kel {

// Uploads a texture under its resource id. When the handle is valid, a GL name already cached for
// that id is deleted first, so an upload after a reload replaces the earlier copy.
unsigned int Renderer::upload_texture(ResourceHandle handle) {
    if (auto it = m_gpu_textures.find(handle.id); it != m_gpu_textures.end() && handle.is_valid()) {
        glDeleteTextures(1, &it->second);
        m_gpu_textures.erase(it);
    }
    // A null handle gets the missing texture's GL name and creates nothing new.
    if (handle.is_null()) return texture_name(m_missing_texture.id);

    const TextureResource* texture = m_resources->get<TextureResource>(handle);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const bool has_pixels = texture->pixels && texture->width > 0 && texture->height > 0;
    if (!has_pixels) {
        log_format(LOG_WARNING, "Texture %u has no pixels; it samples as black", handle.id);
    } else {
        // Any channel count other than 4 is uploaded as three-channel RGB.
        const GLenum format = texture->channels == 4 ? GL_RGBA : GL_RGB;
        // Rows are tightly packed bytes. The default 4-byte alignment would misread RGB rows whose
        // byte width is not a multiple of 4; for example, width 5 gives 15-byte rows.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), texture->width, texture->height, 0, format,
                     GL_UNSIGNED_BYTE, texture->pixels);
    }
    // Every sampler reads level 0 only (nearest, no mipmaps), so no other level is made.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m_gpu_textures[handle.id] = name;
    return name;
}

void Renderer::upload_mesh(ResourceHandle handle) {
    // Any earlier GPU copy under this id is deleted first, so repeated uploads replace it.
    if (auto it = m_gpu_meshes.find(handle.id); it != m_gpu_meshes.end()) {
        glDeleteVertexArrays(1, &it->second.vertex_array);
        glDeleteBuffers(1, &it->second.buffer);
        m_gpu_meshes.erase(it);
    }
    const MeshResource* mesh = m_resources->get<MeshResource>(handle);
    const GpuMesh gpu = upload_vertex_buffer(mesh->vertices, mesh->vertex_count);
    m_gpu_meshes[handle.id] = gpu;
    // Its box, for skipping draws that nothing visible can show.
    if (mesh->vertex_count == 0) {
        // An empty mesh keeps no box, so mesh_may_be_seen finds none and treats the mesh as
        // visible.
        m_mesh_bounds.erase(handle.id);
    } else {
        // The box is seeded from the first vertex, so it is exact. For example, vertices (0,0,0)
        // and (2,-1,3) give mins (0,-1,0) and maxs (2,0,3).
        BoundingBox box{mesh->vertices[0].position, mesh->vertices[0].position};
        for (std::uint64_t v = 1; v < mesh->vertex_count; ++v) {
            box.mins = glm::min(box.mins, mesh->vertices[v].position);
            box.maxs = glm::max(box.maxs, mesh->vertices[v].position);
        }
        m_mesh_bounds[handle.id] = box;
    }
}

// operator[] inserts a zero entry for an id that was never uploaded, so an unknown id yields GL
// name 0 and stays in the map.
unsigned int Renderer::texture_name(std::uint32_t id) { return m_gpu_textures[id]; }

// An id that was never uploaded yields, and stores, a default-constructed GpuMesh.
GpuMesh Renderer::mesh_buffers(std::uint32_t id) { return m_gpu_meshes[id]; }

std::uint64_t Renderer::mesh_vertex_count(ResourceHandle mesh) const {
    // Non-mesh handles and meshes that are not loaded report zero vertices without reaching the
    // resource manager's get.
    if (mesh.resource_type() != ResourceType::Mesh || !m_resources->is_loaded(mesh)) return 0;
    return m_resources->get<MeshResource>(mesh)->vertex_count;
}

void Renderer::unload_bsp() {
    // Only a valid map has GL objects to free; the handle is reset either way.
    if (m_map.is_valid()) clear_map_data();
    m_map = ResourceHandle{};
}

// Frees every GL object the map owns and empties its per-polygon tables, ending with the culling
// state.
void Renderer::clear_map_data() {
    // Each surface texture is removed under the id it was uploaded with, unless
    // that id has been uploaded again since (it then holds another GL name).
    for (std::size_t n = 0; n < m_map_textures.size(); ++n) {
        GLuint texture = m_map_textures[n];
        const auto it = m_gpu_textures.find(m_map_texture_ids[n]);
        if (it != m_gpu_textures.end() && it->second == texture) m_gpu_textures.erase(it);
        // The GL texture is deleted in every case; only the cache entry depends on the id still
        // naming it.
        glDeleteTextures(1, &texture);
    }
    if (m_map_lightmap_atlas != 0) glDeleteTextures(1, &m_map_lightmap_atlas);
    glDeleteVertexArrays(1, &m_map_geometry.vertex_array);
    glDeleteBuffers(1, &m_map_geometry.buffer);
    // Zeroing after the deletes means a second call deletes name 0, which GL ignores.
    m_map_geometry = {};
    m_map_lightmap_atlas = 0;
    m_map_lightmap_atlas_size = {0, 0};
    m_map_vertex_count = 0;
    m_map_textures.clear();
    m_map_texture_ids.clear();
    m_map_draws.clear();
    m_map_polygon_textures.clear();
    m_map_polygon_lightmap_rects.clear();
    m_map_polygon_vertex_counts.clear();
    clear_map_culling();
}

}  // namespace kel
