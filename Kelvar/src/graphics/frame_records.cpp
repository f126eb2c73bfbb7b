// The renderer's appending operations: records for this frame's passes.
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "kel/core/log.h"
#include "kel/graphics/renderer.h"
#include "kel/graphics/submission_math.h"

namespace kel {

void Renderer::draw_line(const glm::vec3& from, const glm::vec3& to, const glm::vec3& colour) {
    // Each line adds two consecutive vertices of the same colour, so the line list is read in
    // pairs.
    m_line_vertices.push_back(LineVertex{from, colour});
    m_line_vertices.push_back(LineVertex{to, colour});
}

void Renderer::add_mesh_draw(const MeshDraw& draw) { m_mesh_draws.push_back(draw); }

void Renderer::add_animated_quad(const AnimatedQuad& quad) { m_animated_quads.push_back(quad); }

void Renderer::add_point_light(const GpuPointLight& light, bool casts_shadows) {
    // The frame block holds 128 lights; later ones this frame are left out.
    if (m_point_lights.size() >= std::size_t(kMaxFrameLights)) {
        // The function-local flag prints the warning once for the whole run, while
        // m_dropped_lights still counts every light that is dropped.
        static bool warned = false;
        ++m_dropped_lights;
        if (!warned) {
            warned = true;
            log_format(LOG_WARNING, "More than %d point lights this frame; the rest are not drawn",
                       kMaxFrameLights);
        }
        return;
    }
    // The camera's world position is the translation column of the inverse view matrix.
    const glm::vec3 camera = glm::vec3(glm::inverse(m_view)[3]);
    GpuPointLight record = light;
    // The caller's light is copied, so only the stored record carries the shadow index.
    record.shadow_index = shadow_index_for(casts_shadows, camera, light.position, m_shadow_caster_count);
    m_point_lights.push_back(record);
}

void Renderer::add_screen_quad(const glm::vec2& a, const glm::vec2& b, const glm::vec2& uv_a,
                               const glm::vec2& uv_b, float z, ResourceHandle texture) {
    // Quads are grouped per texture, and operator[] starts an empty list the first time a texture
    // appears.
    append_screen_quad(m_screen_quads[texture], a, b, uv_a, uv_b, z);
}

void Renderer::add_ui_image(const glm::vec2& top_left, const glm::vec2& bottom_right, std::int32_t layer,
                            ResourceHandle texture) {
    // UI images span the whole texture (UV 0,0 to 1,1) and take their depth from the layer through
    // ui_depth.
    add_screen_quad(top_left, bottom_right, glm::vec2(0.0f, 0.0f), glm::vec2(1.0f, 1.0f), ui_depth(layer),
                    texture);
}

}  // namespace kel
