// GPU copies of textures and meshes, found by resource id.
#include "graphics/gl_includes.h"
#include "graphics/vertex_buffer.h"
#include "kel/core/log.h"
#include "kel/graphics/renderer.h"
#include "kel/resources/mesh_resource.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"
#include "kel/resources/vertex.h"

namespace kel {

unsigned int Renderer::upload_texture(ResourceHandle handle) {
    if (auto it = m_gpu_textures.find(handle.id); it != m_gpu_textures.end() && handle.is_valid()) {
        glDeleteTextures(1, &it->second);
        m_gpu_textures.erase(it);
    }
    if (handle.is_null()) return texture_name(m_missing_texture.id);

    const TextureResource* texture = m_resources->get<TextureResource>(handle);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const bool has_pixels = texture->pixels && texture->width > 0 && texture->height > 0;
    if (!has_pixels) {
        log_format(LOG_WARNING, "Texture %u has no pixels; it samples as black", handle.id);
    } else {
        const GLenum format = texture->channels == 4 ? GL_RGBA : GL_RGB;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), texture->width, texture->height, 0, format,
                     GL_UNSIGNED_BYTE, texture->pixels);
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m_gpu_textures[handle.id] = name;
    return name;
}

void Renderer::upload_mesh(ResourceHandle handle) {
    if (auto it = m_gpu_meshes.find(handle.id); it != m_gpu_meshes.end()) {
        glDeleteVertexArrays(1, &it->second.vertex_array);
        glDeleteBuffers(1, &it->second.buffer);
        m_gpu_meshes.erase(it);
    }
    const MeshResource* mesh = m_resources->get<MeshResource>(handle);
    const GpuMesh gpu = upload_vertex_buffer(mesh->vertices, mesh->vertex_count, false);
    m_gpu_meshes[handle.id] = gpu;
}

unsigned int Renderer::texture_name(std::uint32_t id) { return m_gpu_textures[id]; }

GpuMesh Renderer::mesh_buffers(std::uint32_t id) { return m_gpu_meshes[id]; }

std::uint64_t Renderer::mesh_vertex_count(ResourceHandle mesh) const {
    if (mesh.resource_type() != ResourceType::Mesh || !m_resources->is_loaded(mesh)) return 0;
    return m_resources->get<MeshResource>(mesh)->vertex_count;
}

void Renderer::clear_map_data() {
    // Lightmaps go too: their names differ from map to map and would pile up.
    std::vector<GLuint> textures = m_map_textures;
    textures.insert(textures.end(), m_map_lightmaps.begin(), m_map_lightmaps.end());
    for (GLuint texture : textures) {
        glDeleteTextures(1, &texture);
        for (auto it = m_gpu_textures.begin(); it != m_gpu_textures.end();) {
            it = it->second == texture ? m_gpu_textures.erase(it) : std::next(it);
        }
    }
    for (const GpuMesh& polygon : m_map_polygon_buffers) {
        glDeleteVertexArrays(1, &polygon.vertex_array);
        glDeleteBuffers(1, &polygon.buffer);
    }
    m_map_textures.clear();
    m_map_lightmaps.clear();
    m_map_polygon_buffers.clear();
    m_map_polygon_textures.clear();
    m_map_polygon_lightmaps.clear();
    m_map_polygon_vertex_counts.clear();
    m_map_polygon_lightmap_transforms.clear();
}

}  // namespace kel
