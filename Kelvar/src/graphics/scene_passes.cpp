// Renderer::tick: the passes of one frame, in their fixed order, then present.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "graphics/gl_includes.h"
#include "kel/core/log.h"
#include "kel/core/profile.h"
#include "kel/graphics/light_styles.h"
#include "kel/graphics/renderer.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"

namespace kel {

namespace {

// Side in texels of each shadow cube face. shadow_pass sets its viewport to this value, and
// create_shadow_targets allocates the faces with its own constant of the same name, so the two
// must hold the same value or the viewport will not match the faces.
constexpr GLsizei kShadowMapSize = 64;
// Sent to the shadow program as far_plane for every light. The projection built in shadow_pass
// uses its own far distance.
constexpr float kShadowFarPlane = 300.0f;

// Look direction and up vector for one face of a point light's cube map.
struct CubeFace {
    glm::vec3 direction;
    glm::vec3 up;
};
// The faces follow the GL cube-map order +X, -X, +Y, -Y, +Z, -Z, with the up vectors that layout
// uses. face_matrices[f] is filled in this order, so reordering the rows changes which face each
// matrix renders.
constexpr CubeFace kCubeFaces[6] = {
    {{1, 0, 0}, {0, -1, 0}}, {{-1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, 1}},
    {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, -1, 0}}, {{0, 0, -1}, {0, -1, 0}},
};

// The location is looked up on every call. glUniform* writes to the program in use, not to the one
// passed, so callers must bind it with glUseProgram first. An unknown name gives location -1,
// which GL ignores.
void set_int_uniform(GLuint program, const char* name, GLint value) {
    glUniform1i(glGetUniformLocation(program, name), value);
}

void set_float_uniform(GLuint program, const char* name, float value) {
    glUniform1f(glGetUniformLocation(program, name), value);
}

// A scale with an odd number of negative factors mirrors the mesh, which
// reverses the winding of its triangles: their front faces then wind clockwise.
GLenum front_face_for(const glm::vec3& scale) { return scale.x * scale.y * scale.z < 0.0f ? GL_CW : GL_CCW; }

// Tessellated programs must be fed GL_PATCHES. frame_setup sets three vertices per patch, so the
// same triangle vertex streams serve both kinds of program.
GLenum primitive_mode(const ShaderProgram& program) { return program.tessellated ? GL_PATCHES : GL_TRIANGLES; }

}  // namespace

// Fills the CPU copy of the frame uniform block before any pass runs, because every pass sends
// that block. Lights are dropped before they are copied, so light_count and lights hold only the
// survivors, in vector order.
void Renderer::tick(float dt) {
    make_context_current();
    // The light-style clock sums dt in double. Both the packed styles and the sky and liquid
    // motion are derived from it.
    m_light_style_time += double(dt);
    m_frame_uniforms_data->style_constants = packed_light_styles(m_light_style_time);
    m_skipped_draws = 0;
    m_skipped_shadow_maps = 0;
    update_map_visibility();
    drop_unseen_lights();
    const SurfaceMotion motion = surface_motion(m_light_style_time);
    m_frame_uniforms_data->sky_far_scroll = motion.sky_far_scroll;
    m_frame_uniforms_data->sky_near_scroll = motion.sky_near_scroll;
    m_frame_uniforms_data->liquid_phase = motion.liquid_phase;
    m_frame_uniforms_data->light_count = std::int32_t(m_point_lights.size());
    // Skipped when empty because memcpy must not be given a null data() pointer, even with a size
    // of zero.
    if (!m_point_lights.empty()) {
        std::memcpy(m_frame_uniforms_data->lights, m_point_lights.data(),
                    m_point_lights.size() * sizeof(GpuPointLight));
    }

    // Shadows go first because they render into their own framebuffer and viewport. frame_setup
    // then restores the scene viewport and framebuffer and binds the maps to unit 2 for the later
    // passes to sample.
    shadow_pass();
    frame_setup();
    debug_line_pass();
    map_pass();
    mesh_pass();
    animated_quad_pass();
    // Clearing only depth before the screen quads keeps the scene's colour. Sprites then test
    // depth against each other but never against world geometry.
    glBindFramebuffer(GL_FRAMEBUFFER, m_scene_framebuffer);
    glClear(GL_DEPTH_BUFFER_BIT);
    screen_quad_pass();
    present();
}

void Renderer::shadow_pass() {
    KEL_PROFILE_SCOPE("DrawShadows");
    // Only lights with a shadow_index read the maps, so they are cleared only
    // while some light has one, and once more on the frame after the last.
    const bool in_use = std::any_of(m_point_lights.begin(), m_point_lights.end(),
                                    [](const GpuPointLight& light) { return light.shadow_index >= 0.0f; });
    // Example: lights cast shadows on frame 1, so the maps are cleared. On frame 2 none do, so the
    // stored flag forces one more clear and false is stored. On frame 3 the pass returns here.
    const bool clear = in_use || m_shadow_maps_used_last_frame;
    m_shadow_maps_used_last_frame = in_use;
    if (!clear) return;
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadow_framebuffer);
    // The whole cube-map array is attached as one layered depth target, so this single clear
    // resets every face of every shadow slot.
    glNamedFramebufferTexture(m_shadow_framebuffer, GL_DEPTH_ATTACHMENT, m_shadow_maps, 0);
    glClear(GL_DEPTH_BUFFER_BIT);

    // A 90-degree field of view with aspect 1 lets the six faces together cover every direction
    // around the light.
    const glm::mat4 projection = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 1200.0f);
    for (std::size_t i = 0; i < m_point_lights.size(); ++i) {
        const GpuPointLight& light = m_point_lights[i];
        // A light that reaches no visible leaf lights no visible pixel: its map stays clear.
        if (light.shadow_index < 0.0f) continue;
        if (!light_may_be_seen(light)) {
            // Counted per frame; tick resets the counter.
            ++m_skipped_shadow_maps;
            continue;
        }
        // The framebuffer has only a depth attachment, so colour drawing and reading are turned
        // off.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        glUseProgram(m_point_light_shadow_program.program);

        const glm::vec3 p = light.position;
        for (int f = 0; f < 6; ++f) {
            m_shadow_uniforms_data->face_matrices[f] =
                projection * glm::lookAt(p, p + kCubeFaces[f].direction, kCubeFaces[f].up);
        }
        m_shadow_uniforms_data->light_position = p;
        m_shadow_uniforms_data->far_plane = kShadowFarPlane;
        // i indexes m_point_lights, which tick copied in order into the frame block, so i is also
        // this light's slot in lights.
        m_shadow_uniforms_data->light_index = std::int32_t(i);
        send_shadow_uniforms();

        // Map vertices are in world space. The whole map vertex buffer is drawn here, not just the
        // visible index lists.
        m_frame_uniforms_data->model = glm::mat4(1.0f);
        send_frame_uniforms();
        glEnable(GL_CULL_FACE);
        if (m_map_vertex_count > 0) {
            glBindVertexArray(m_map_geometry.vertex_array);
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(m_map_vertex_count));
        }
        // Every queued mesh is drawn for each shadowing light, with no visibility test, unlike
        // mesh_pass.
        for (const MeshDraw& draw : m_mesh_draws) {
            m_frame_uniforms_data->model = object_transform(draw.position, draw.rotation, draw.scale);
            glBindVertexArray(mesh_buffers(draw.mesh.id).vertex_array);
            send_frame_uniforms();
            glEnable(GL_CULL_FACE);
            glFrontFace(front_face_for(draw.scale));
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(mesh_vertex_count(draw.mesh)));
        }
        // Restored because the later passes assume counter-clockwise front faces.
        glFrontFace(GL_CCW);
    }
}

// Writes view, projection and fog into the block but does not send it; the first
// send_frame_uniforms of a later pass uploads them. Texture units: 0 holds the per-draw image, 1
// the dithering table, 2 the shadow maps and 3 the lightmap, which is set in map_pass.
void Renderer::frame_setup() {
    scene_viewport();
    m_frame_uniforms_data->view = m_view;
    m_frame_uniforms_data->projection = m_projection;
    m_frame_uniforms_data->fog_colour = m_fog_colour;
    m_frame_uniforms_data->fog_distance = m_fog_distance;
    glBindTextureUnit(1, texture_name(m_dithering_lut.id));
    glBindTextureUnit(2, m_shadow_maps);
    glBindBufferBase(GL_UNIFORM_BUFFER, kFrameUniformBinding, m_frame_uniforms);
    glBindBufferBase(GL_UNIFORM_BUFFER, kShadowUniformBinding, m_shadow_uniforms);
    glBindFramebuffer(GL_FRAMEBUFFER, m_scene_framebuffer);
    glEnable(GL_CULL_FACE);
    // Programs with a tessellation stage get patches of three vertices at these levels.
    const float inner[2] = {4.0f, 4.0f};
    const float outer[4] = {3.0f, 3.0f, 3.0f, 1.0f};
    glPatchParameterfv(GL_PATCH_DEFAULT_INNER_LEVEL, inner);
    glPatchParameterfv(GL_PATCH_DEFAULT_OUTER_LEVEL, outer);
    // Three vertices per patch, so each triangle of a map index list or mesh vertex stream becomes
    // one patch.
    glPatchParameteri(GL_PATCH_VERTICES, 3);
}

void Renderer::debug_line_pass() {
    // With no lines queued, nothing is drawn and the block is not sent here; map_pass sends it.
    if (m_line_vertices.empty()) return;
    glUseProgram(m_debug_program.program);
    // Lines are drawn with this frame's camera, so the block goes out once here.
    m_frame_uniforms_data->model = glm::mat4(1.0f);
    send_frame_uniforms();
    glBindVertexArray(m_line_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_line_vbo);
    // The buffer is reallocated to the current size every frame, so the line list may grow or
    // shrink freely.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_line_vertices.size() * sizeof(LineVertex)),
                 m_line_vertices.data(), GL_STATIC_DRAW);
    // Forward-compatible contexts allow no wide lines; there they stay 1 pixel.
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    if ((flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT) == 0) glLineWidth(2.0f);
    glEnable(GL_DEPTH_TEST);
    glDrawArrays(GL_LINES, 0, GLsizei(m_line_vertices.size()));
}

void Renderer::map_pass() {
    KEL_PROFILE_SCOPE("DrawBSP");
    // The lightless program variants are chosen when drop_unseen_lights left no light, which
    // matches a light_count of 0.
    const bool lights = !m_point_lights.empty();
    const ShaderProgram& all_styles = lights ? m_map_program : m_map_program_without_lights;
    const ShaderProgram& one_style = lights ? m_map_program_one_style : m_map_program_one_style_without_lights;
    glUseProgram(all_styles.program);
    // A mismatch is only logged; drawing goes on.
    if (m_map_polygon_vertex_counts.size() != m_map_polygon_textures.size()) {
        log(LOG_ERROR, "BSP meshes or texture id list is scuffed!");
    }
    // Map uniforms are sent once here. Each draw below changes only the program and texture unit
    // 0.
    m_frame_uniforms_data->model = glm::mat4(1.0f);
    m_frame_uniforms_data->tint = glm::vec4(1.0f);
    m_frame_uniforms_data->is_map_geometry = 1.0f;
    m_frame_uniforms_data->material_flag_0 = 1;
    m_frame_uniforms_data->material_flag_1 = 0;
    send_frame_uniforms();
    // Reset before the early return so that a frame with no map reports zero faces.
    m_map_faces_drawn = 0;
    if (m_map_draws.empty()) return;

    glBindVertexArray(m_map_geometry.vertex_array);
    // Falls back to the white texture so unit 3 always holds a texture when the map has no atlas.
    glBindTextureUnit(3, m_map_lightmap_atlas != 0 ? m_map_lightmap_atlas : texture_name(m_white_texture.id));
    // One draw per surface texture, kind of surface and light-style count over its
    // index list, faces nearest first.
    for (const MapDraw& draw : m_map_visible_draws) {
        // Sky and liquid surfaces take their own program whatever their style count. Other
        // surfaces use the one-style variant when one_light_style is set.
        const ShaderProgram& program = draw.surface == MapSurface::Sky      ? m_map_program_sky
                                       : draw.surface == MapSurface::Liquid ? m_map_program_liquid
                                       : draw.one_light_style               ? one_style
                                                                            : all_styles;
        glUseProgram(program.program);
        glBindTextureUnit(0, draw.texture);
        // The offset is in bytes into the element buffer held by the vertex array. For example,
        // first_vertex 300 gives 300 × 4 = 1200.
        glDrawElements(primitive_mode(program), draw.vertex_count, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(std::uintptr_t(draw.first_vertex) * sizeof(std::uint32_t)));
    }
    // Taken from the visibility update rather than counted in this loop.
    m_map_faces_drawn = m_map_visible_face_count;
    // Runs after the map so the backdrop only fills pixels that no map face covered.
    fog_backdrop();
}

void Renderer::fog_backdrop() {
    if (!m_cull_beyond_fog || m_fog_backdrop_program.program == 0) return;
    // A triangle over the whole picture at the far plane: only pixels whose
    // depth is still the cleared one pass.
    glUseProgram(m_fog_backdrop_program.program);
    // m_backdrop_vao has no attributes enabled, so the three vertices take nothing from buffers.
    glBindVertexArray(m_backdrop_vao);
    // LEQUAL lets pixels still at the cleared depth pass, and the depth mask keeps the backdrop
    // from writing depth. Both are restored afterwards to the LESS, write-enabled state that later
    // passes assume.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

void Renderer::mesh_pass() {
    KEL_PROFILE_SCOPE("DrawMeshes");
    // The program and its primitive mode are chosen once for all meshes.
    const ShaderProgram& program = m_point_lights.empty() ? m_mesh_program_without_lights : m_mesh_program;
    glUseProgram(program.program);
    const GLenum mode = primitive_mode(program);
    for (const MeshDraw& draw : m_mesh_draws) {
        m_frame_uniforms_data->model = object_transform(draw.position, draw.rotation, draw.scale);
        // The model matrix is written before the test because the test reads it. A skipped draw
        // leaves that matrix in the CPU copy, unsent.
        if (!mesh_may_be_seen(draw.mesh, m_frame_uniforms_data->model)) {
            ++m_skipped_draws;
            continue;
        }
        glBindVertexArray(mesh_buffers(draw.mesh.id).vertex_array);
        m_frame_uniforms_data->tint = draw.tint;
        m_frame_uniforms_data->is_map_geometry = 0.0f;
        // Any non-zero flag becomes 1.
        m_frame_uniforms_data->material_flag_0 = draw.material_flag_0 != 0 ? 1 : 0;
        m_frame_uniforms_data->material_flag_1 = draw.material_flag_1 != 0 ? 1 : 0;
        send_frame_uniforms();
        const bool textured = draw.texture.resource_type() == ResourceType::Texture;
        // A handle whose type is not Texture draws with the missing-texture image.
        glBindTextureUnit(0, textured ? texture_name(draw.texture.id) : texture_name(m_missing_texture.id));
        // A mirrored scale flips the front faces for this draw only; winding is reset to CCW after
        // the loop.
        glFrontFace(front_face_for(draw.scale));
        glDrawArrays(mode, 0, GLsizei(mesh_vertex_count(draw.mesh)));
    }
    glFrontFace(GL_CCW);
}

void Renderer::animated_quad_pass() {
    KEL_PROFILE_SCOPE("DrawAnimatedQuad");
    const GLuint program = m_quad_frame_program.program;
    for (const AnimatedQuad& quad : m_animated_quads) {
        m_frame_uniforms_data->model = object_transform(quad.position, quad.rotation, quad.scale);
        if (!mesh_may_be_seen(quad.mesh, m_frame_uniforms_data->model)) {
            ++m_skipped_draws;
            continue;
        }
        glBindVertexArray(mesh_buffers(quad.mesh.id).vertex_array);
        m_frame_uniforms_data->tint = glm::vec4(1.0f);
        // The frame block is a uniform buffer, so sending it before glUseProgram still reaches the
        // program.
        send_frame_uniforms();
        // The program must be in use before set_int_uniform and set_float_uniform, which write to
        // the current program.
        glUseProgram(program);
        set_int_uniform(program, "frames", quad.frames);
        set_int_uniform(program, "current_frame", quad.current_frame);
        float correction = 1.0f;
        GLuint texture = texture_name(m_white_texture.id);
        // A quad whose texture is not a loaded Texture draws white with a correction of 1.
        if (quad.texture.resource_type() == ResourceType::Texture && m_resources->is_loaded(quad.texture)) {
            texture = texture_name(quad.texture.id);
            correction = m_resources->get<TextureResource>(quad.texture)->uv_correction_padding_x;
        }
        glBindTextureUnit(0, texture);
        set_float_uniform(program, "uv_correction_padding_x", correction);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(mesh_vertex_count(quad.mesh)));
    }
    // The queue is emptied after drawing, so quads must be submitted again every frame. Mesh draws
    // are not cleared here.
    m_animated_quads.clear();
}

void Renderer::screen_quad_pass() {
    KEL_PROFILE_SCOPE("DrawTriangles");
    const GLuint program = m_sprite_program.program;
    // One upload and one draw per texture in m_screen_quads, with the vertex buffer reallocated
    // for each group.
    for (const auto& [texture_handle, vertices] : m_screen_quads) {
        glUseProgram(program);
        glBindVertexArray(m_screen_vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_screen_vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(ScreenVertex)), vertices.data(),
                     GL_STATIC_DRAW);
        float correction = 1.0f;
        GLuint texture = texture_name(m_white_texture.id);
        // Uses the same white fallback and correction of 1 as the animated quads.
        if (texture_handle.resource_type() == ResourceType::Texture && m_resources->is_loaded(texture_handle)) {
            texture = texture_name(texture_handle.id);
            correction = m_resources->get<TextureResource>(texture_handle)->uv_correction_padding_x;
        }
        glBindTextureUnit(0, texture);
        set_float_uniform(program, "uv_correction_padding_x", correction);
        // Culling is off so quads show whatever their winding. Depth testing runs against the
        // depth that tick cleared just before this pass.
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
    }
}

}  // namespace kel
