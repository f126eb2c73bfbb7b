// Render targets: the low-resolution scene framebuffer, the shadow cube-map
// array, and the vertex arrays of the line and screen-quad passes.
#include "graphics/gl_includes.h"
#include "kel/core/log.h"
#include "kel/graphics/internal_resolution.h"
#include "kel/graphics/render_records.h"
#include "kel/graphics/renderer.h"

namespace kel {

namespace {
// Must equal kShadowMapSize in scene_passes.cpp, where shadow_pass sets its viewport to it.
constexpr GLsizei kShadowMapSize = 64;
}

// Attaches new colour and depth-stencil storage to m_scene_framebuffer, which must already exist,
// and leaves that framebuffer bound.
void Renderer::create_scene_targets(std::int32_t width, std::int32_t height, unsigned int colour_format) {
    glBindFramebuffer(GL_FRAMEBUFFER, m_scene_framebuffer);

    glGenTextures(1, &m_scene_colour);
    glBindTexture(GL_TEXTURE_2D, m_scene_colour);
    // A nullptr source allocates storage only; GL_RGBA and GL_FLOAT describe data that is not
    // supplied.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(colour_format), width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    // Nearest filtering keeps the low-resolution pixels blocky whenever the image is sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_scene_colour, 0);

    glGenRenderbuffers(1, &m_scene_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_scene_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_scene_depth);

    // An incomplete framebuffer is only logged.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log(LOG_ERROR, "Framebuffer is not complete!");
    }
}

void Renderer::rebuild_scene_targets() {
    // Derives the internal size and pixel scale from the window size and m_target_height.
    // scene_viewport reads the same width to pick its viewport.
    const InternalResolution choice =
        choose_internal_resolution(m_window_size.x, m_window_size.y, m_target_height);
    m_pixel_scale = choice.pixel_scale;
    m_internal_width = choice.width;
    m_internal_height = choice.height;
    update_inverse_internal_size();
    glViewport(0, 0, m_internal_width, m_internal_height);

    // Old storage is deleted before new storage is attached. GL ignores name 0, so on a first
    // call, before any storage exists, these deletes do nothing.
    glDeleteTextures(1, &m_scene_colour);
    glDeleteRenderbuffers(1, &m_scene_depth);
    if (m_internal_width == 0) {
        // Minimised or narrower than the scale: a window-sized stand-in.
        create_scene_targets(m_window_size.x, m_window_size.y, GL_RGBA16F);
    } else {
        // GL_RGB5_A1 holds 5 bits per colour channel and 1 alpha bit.
        create_scene_targets(m_internal_width, m_internal_height, GL_RGB5_A1);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_scene_framebuffer);
}

// Mirrors the size choice in rebuild_scene_targets, so the viewport matches the scene colour
// storage. frame_setup calls it after the shadow pass has changed the viewport.
void Renderer::scene_viewport() const {
    if (m_internal_width == 0) {
        glViewport(0, 0, m_window_size.x, m_window_size.y);
    } else {
        glViewport(0, 0, m_internal_width, m_internal_height);
    }
}

void Renderer::create_shadow_targets() {
    glCreateTextures(GL_TEXTURE_CUBE_MAP_ARRAY, 1, &m_shadow_maps);
    // The depth is 6 × kMaxShadowMaps layer-faces, one cube of six faces per shadow slot, with a
    // single mip level.
    glTextureStorage3D(m_shadow_maps, 1, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize,
                       6 * kMaxShadowMaps);
    glTextureParameteri(m_shadow_maps, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(m_shadow_maps, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTextureParameteri(m_shadow_maps, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(m_shadow_maps, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTextureParameteri(m_shadow_maps, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    // The framebuffer gets no attachment here; shadow_pass attaches the array before clearing it.
    glGenFramebuffers(1, &m_shadow_framebuffer);
}

void Renderer::create_pass_vertex_arrays() {
    glGenVertexArrays(1, &m_line_vao);
    // These buffers get no storage here; debug_line_pass and screen_quad_pass size them with
    // glBufferData on each upload.
    glGenBuffers(1, &m_line_vbo);
    glBindVertexArray(m_line_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_line_vbo);
    glEnableVertexAttribArray(0);
    // Line vertices: attribute 0 is three floats at byte 0, and attribute 1 is three floats at
    // byte 12, right after the first 3 × 4 bytes.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<const void*>(12));

    glGenVertexArrays(1, &m_screen_vao);
    glGenBuffers(1, &m_screen_vbo);
    glBindVertexArray(m_screen_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_screen_vbo);
    glEnableVertexAttribArray(0);
    // Screen vertices: attribute 0 is three floats at byte 0, and attribute 1 is two floats at
    // byte 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex), reinterpret_cast<const void*>(12));
    // The backdrop array gets no attributes, so fog_backdrop draws three vertices fed by no
    // buffer.
    glGenVertexArrays(1, &m_backdrop_vao);
    // Unbinding keeps later vertex-array state calls from changing these arrays.
    glBindVertexArray(0);
}

}  // namespace kel
