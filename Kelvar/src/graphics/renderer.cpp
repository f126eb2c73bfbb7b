// Window, context, fixed resources and the frame's begin, present and end steps.
#include "kel/graphics/renderer.h"

#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "graphics/gl_includes.h"
// GLFW must not pull in its own GL header.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include "kel/core/log.h"
#include "kel/core/profile.h"
#include "kel/platform/arena.h"
#include "kel/graphics/display_options.h"
#include "kel/graphics/gl_debug_message.h"
#include "kel/graphics/internal_resolution.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/shader_resource.h"

namespace kel {

// Starting values for a 640 x 360 UI area; update_inverse_internal_size replaces both from the
// window size.
float g_inverse_internal_width = 1.0f / 640.0f;
float g_inverse_internal_height = 1.0f / 360.0f;

namespace {

// Receives every message once init enables GL_DEBUG_OUTPUT. A negative length means the message
// ends with a null byte, so its length is measured instead. Nothing is logged when
// format_gl_debug_message returns no line, and every line it does return is logged as a warning,
// whatever its GL severity.
void GLAPIENTRY on_gl_debug_message(GLenum source, GLenum type, GLuint id, GLenum severity,
                                    GLsizei length, const GLchar* message, const void*) {
    const std::string_view text =
        length >= 0 ? std::string_view(message, std::size_t(length)) : std::string_view(message);
    if (auto line = format_gl_debug_message(source, type, id, severity, text)) {
        log(LOG_WARNING, *line);
    }
}

// GLFW reports why a call failed through a callback; the last reason is kept
// for the error line of the call that failed.
std::string g_last_glfw_error;

// Keeps the code and the text of the latest GLFW error, for example "65544 <text>". A null
// description leaves only the code and a space.
void remember_glfw_error(int code, const char* description) {
    g_last_glfw_error = std::to_string(code) + " " + (description ? description : "");
}

// A display server that is busy accepting many clients at once can refuse a
// connection for a moment, so opening it is tried a few times.
bool init_glfw() {
    // The callback is set before glfwInit, so a failing init still records its reason.
    glfwSetErrorCallback(remember_glfw_error);
    constexpr int kAttempts = 4;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // Cleared on each try, so the reason logged by init comes from the last attempt only.
        g_last_glfw_error.clear();
        if (glfwInit()) return true;
        // The waits grow by 250 ms a try: 250, 500 and 750 ms. There is no wait after the fourth
        // failure, so all retries together take at most 1.5 s of sleeping.
        if (attempt < kAttempts) std::this_thread::sleep_for(std::chrono::milliseconds(250 * attempt));
    }
    return false;
}

GLFWwindow* create_window(std::int32_t width, std::int32_t height) {
    // 4.6 where the driver has it, else 4.5, which has everything the passes use.
    for (const int minor : {6, 5}) {
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, minor);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_FALSE);
        if (GLFWwindow* window = glfwCreateWindow(width, height, "Kelvar", nullptr, nullptr)) {
            log_format(LOG_INFO, "Created an OpenGL 4.%d core context", minor);
            return window;
        }
    }
    return nullptr;
}

// Define text handed to build_program_variant, one program per string. The combined string
// switches on both defines in a single program.
constexpr const char* kWithoutPointLights = "#define WITHOUT_POINT_LIGHTS\n";
constexpr const char* kOneLightStyle = "#define ONE_LIGHT_STYLE\n";
constexpr const char* kOneLightStyleWithoutPointLights = "#define ONE_LIGHT_STYLE\n#define WITHOUT_POINT_LIGHTS\n";
constexpr const char* kLiquidSurface = "#define LIQUID_SURFACE\n";
constexpr const char* kSkySurface = "#define SKY_SURFACE\n";
constexpr const char* kFogBackdrop = "#define FOG_BACKDROP\n";

// The first 12 floats are six clip-space corners forming two triangles that cover the screen. The
// last 12 are their texture coordinates, each equal to (position + 1) / 2; for example corner (-1,
// 1) maps to (0, 1).
const float kPresentQuad[24] = {
    1.0f, 1.0f, -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f,
    1.0f, 1.0f, 0.0f,  0.0f,  0.0f,  1.0f, 1.0f, 1.0f, 1.0f, 0.0f,  0.0f,  0.0f,
};

}  // namespace

Renderer::Renderer(ResourceManager& resources) : m_resources(&resources) {}

Renderer::~Renderer() {
    // GL objects live as long as the process; only the CPU block copies go back.
    if (m_frame_uniforms_data) arena_release(m_frame_uniforms_data);
    if (m_shadow_uniforms_data) arena_release(m_shadow_uniforms_data);
    if (m_window) glfwDestroyWindow(m_window);
}

// Each step needs the one before it: GLFW, then the window, then a current context before any GL
// call. It returns false at the first failure, leaving later members unset. The destructor checks
// each pointer, so a partly done init is still torn down.
bool Renderer::init(std::int32_t width, std::int32_t height) {
    if (!init_glfw()) {
        log_format(LOG_ERROR, "Could not initialise GLFW (%s)", g_last_glfw_error.c_str());
        return false;
    }
    m_window = create_window(width, height);
    if (!m_window) {
        log_format(LOG_ERROR, "Could not create a window with an OpenGL 4.5 core context (%s)",
                   g_last_glfw_error.c_str());
        return false;
    }
    glfwMakeContextCurrent(m_window);

    glEnable(GL_DEBUG_OUTPUT);
    glDebugMessageCallback(on_gl_debug_message, nullptr);

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // The frame rate is uncapped until set_vsync turns the swap interval on.
    glfwSwapInterval(0);

    glGenFramebuffers(1, &m_scene_framebuffer);
    create_scene_targets(m_internal_width, m_internal_height, GL_RGB5_A1);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glGenVertexArrays(1, &m_quad_vao);
    glGenBuffers(1, &m_quad_vbo);
    glBindVertexArray(m_quad_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_quad_vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kPresentQuad), kPresentQuad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(1);
    // 48 bytes is 12 floats of 4 bytes each, where kPresentQuad's texture coordinates begin.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(48));

    const ShaderProgram present = load_program("assets/shaders/framebuffer");
    m_present_shader = present.handle;
    m_present_program = present.program;

    void* frame_memory = arena_allocate(kUniformBlockBytes, 4);
    void* shadow_memory = arena_allocate(kUniformBlockBytes, 4);
    if (!frame_memory || !shadow_memory) {
        log(LOG_ERROR, "Could not allocate the uniform blocks");
        return false;
    }
    // The block is built in place in arena memory and seeded with the current view, projection and
    // fog, so the first upload already holds them.
    m_frame_uniforms_data = ::new (frame_memory) FrameUniforms();
    m_frame_uniforms_data->view = m_view;
    m_frame_uniforms_data->projection = m_projection;
    m_frame_uniforms_data->fog_colour = m_fog_colour;
    m_frame_uniforms_data->fog_distance = m_fog_distance;
    glCreateBuffers(1, &m_frame_uniforms);
    // send_frame_uniforms gives the new buffer its storage through glNamedBufferData. The binding
    // makes the block visible to every program that declares it.
    send_frame_uniforms();
    glBindBufferBase(GL_UNIFORM_BUFFER, kFrameUniformBinding, m_frame_uniforms);

    // The whole block is zeroed first, so bytes past ShadowUniforms' members are zero. The buffer
    // gets no storage until the first send_shadow_uniforms.
    std::memset(shadow_memory, 0, kUniformBlockBytes);
    m_shadow_uniforms_data = ::new (shadow_memory) ShadowUniforms();
    glCreateBuffers(1, &m_shadow_uniforms);
    glBindBufferBase(GL_UNIFORM_BUFFER, kShadowUniformBinding, m_shadow_uniforms);

    m_debug_program = load_program("assets/shaders/debug");
    m_mesh_program = load_program("assets/shaders/mesh");
    m_quad_frame_program = load_program("assets/shaders/quad_frame");
    m_sprite_program = load_program("assets/shaders/sprite");
    m_point_light_shadow_program = load_program("assets/shaders/point_light_shadow");
    m_map_program = load_program("assets/shaders/bsp");
    m_map_program_without_lights = build_program_variant("assets/shaders/bsp", kWithoutPointLights);
    m_mesh_program_without_lights = build_program_variant("assets/shaders/mesh", kWithoutPointLights);
    m_map_program_one_style = build_program_variant("assets/shaders/bsp", kOneLightStyle);
    m_map_program_one_style_without_lights =
        build_program_variant("assets/shaders/bsp", kOneLightStyleWithoutPointLights);
    m_map_program_liquid = build_program_variant("assets/shaders/bsp", kLiquidSurface);
    m_map_program_sky = build_program_variant("assets/shaders/bsp", kSkySurface);
    m_fog_backdrop_program = build_program_variant("assets/shaders/bsp", kFogBackdrop);

    create_pass_vertex_arrays();

    // Only handles that loaded are uploaded. m_missing_texture is what upload_map_geometry gives
    // faces whose texture slot is empty.
    m_white_texture = m_resources->load("assets/textures/white.png", ResourceType::Texture);
    m_dithering_lut = m_resources->load("assets/textures/dithering_lut.png", ResourceType::Texture);
    m_missing_texture = m_resources->load("missing_texture", ResourceType::Texture);
    for (ResourceHandle texture : {m_white_texture, m_dithering_lut, m_missing_texture}) {
        if (texture.is_valid()) upload_texture(texture);
    }

    m_sphere_mesh = m_resources->load("assets/meshes/sphere.obj", ResourceType::Mesh);
    if (m_sphere_mesh.is_valid()) upload_mesh(m_sphere_mesh);

    create_shadow_targets();
    return true;
}

// On failure it logs and returns a default ShaderProgram, whose handle is not valid.
ShaderProgram Renderer::load_program(const char* base_path) {
    ShaderProgram program;
    program.handle = m_resources->load(base_path, ResourceType::Shader);
    if (program.handle.is_valid()) {
        const ShaderResource* shader = m_resources->get<ShaderResource>(program.handle);
        program.program = shader->program;
        program.tessellated = shader->has_tessellation;
    } else {
        log_format(LOG_ERROR, "Shader program %s is not available", base_path);
    }
    return program;
}

// Variants live as long as the renderer's other GL objects; they are not
// resources of their own.
ShaderProgram Renderer::build_program_variant(const char* base_path, const char* defines) const {
    // The handle stays default because no resource owns the variant.
    const CompiledProgram compiled = compile_shader_program(base_path, defines);
    ShaderProgram program;
    program.program = compiled.program;
    program.tessellated = compiled.has_tessellation;
    return program;
}

// Gives 0 x 0 when there is no window.
glm::ivec2 Renderer::get_window_size() const {
    glm::ivec2 size{0, 0};
    if (m_window) glfwGetWindowSize(m_window, &size.x, &size.y);
    return size;
}

void Renderer::update_inverse_internal_size() {
    // UI units are not the picture's pixels: menus laid out for 640 x 360 would
    // overflow a smaller picture (a 960 x 540 window gives 480 x 270) and shrink on a
    // larger one. They follow the window instead, whatever the picture height.
    const UiArea area = ui_area(m_window_size.x, m_window_size.y);
    g_inverse_internal_width = 1.0f / area.width;
    g_inverse_internal_height = 1.0f / area.height;
}

// Non-positive and unchanged heights are ignored. Zeroing m_window_size makes begin_frame see a
// change and rebuild the targets, unless the window itself reports 0 x 0.
void set_picture_height(Renderer& renderer, std::int32_t target_height) {
    if (target_height <= 0 || target_height == renderer.m_target_height) return;
    renderer.m_target_height = target_height;
    // begin_frame rebuilds the scene targets when the window size it saw last differs.
    renderer.m_window_size = glm::ivec2(0, 0);
}

void set_fullscreen(Renderer& renderer, bool fullscreen, std::int32_t window_width, std::int32_t window_height) {
    GLFWwindow* window = renderer.m_window;
    // Nothing is done when the window is already in the requested mode.
    if (window == nullptr || (glfwGetWindowMonitor(window) != nullptr) == fullscreen) return;
    if (fullscreen) {
        GLFWmonitor* monitor = glfwGetPrimaryMonitor();
        const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        if (mode == nullptr) {
            log(LOG_WARNING, "No monitor to go full screen on; staying in a window");
            return;
        }
        // The monitor's current video mode is used for the size and refresh rate.
        glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    } else {
        // Leaving full screen puts the window at (64, 64) with the given size.
        glfwSetWindowMonitor(window, nullptr, 64, 64, window_width, window_height, GLFW_DONT_CARE);
    }
}

void set_vsync(Renderer& renderer, bool on) {
    if (renderer.m_window == nullptr) return;
    // The swap interval applies to the current context, so the context is made current first.
    glfwMakeContextCurrent(renderer.m_window);
    glfwSwapInterval(on ? 1 : 0);
}

// begin_frame copies the distance into the uniform block each frame; the colour reaches the block
// in init.
void Renderer::set_fog(const glm::vec3& colour, float distance) {
    m_fog_colour = colour;
    m_fog_distance = distance;
}

// The whole kUniformBlockBytes block is sent again on every call.
void Renderer::send_frame_uniforms() {
    glNamedBufferData(m_frame_uniforms, kUniformBlockBytes, m_frame_uniforms_data, GL_STATIC_DRAW);
}

void Renderer::send_shadow_uniforms() {
    // Only the first kShadowUniformBytesSent bytes of the zeroed block go to the GPU.
    glNamedBufferData(m_shadow_uniforms, kShadowUniformBytesSent, m_shadow_uniforms_data, GL_STATIC_DRAW);
}

void Renderer::make_context_current() const { glfwMakeContextCurrent(m_window); }

bool Renderer::window_should_close() const { return m_window && glfwWindowShouldClose(m_window); }

// Call once per frame, before queuing draws: it may rebuild the targets, clears them, and empties
// the per-frame lists.
void Renderer::begin_frame() {
    make_context_current();
    m_previous_window_size = m_window_size;
    m_window_size = get_window_size();
    if (m_window_size != m_previous_window_size) rebuild_scene_targets();

    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glBindFramebuffer(GL_FRAMEBUFFER, m_scene_framebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The present quad covers the window wherever its size is a whole multiple
    // of the scale; only the strips it leaves need the clear colour. Nothing
    // drawn into the window uses its depth.
    const PresentViewport viewport = present_viewport(m_window_size.x, m_window_size.y, m_pixel_scale);
    // For example, a viewport narrower than the window leaves strips on the default framebuffer,
    // and only then is it cleared.
    if (viewport.width != m_window_size.x || viewport.height != m_window_size.y) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Lights, meshes, lines and quads queued in the previous frame are dropped here.
    m_point_lights.clear();
    m_mesh_draws.clear();
    m_line_vertices.clear();
    m_screen_quads.clear();
    m_shadow_caster_count = 0;
    m_dropped_lights = 0;

    m_frame_uniforms_data->fog_distance = m_fog_distance;
}

// Stretches the scene colour texture over a viewport anchored at the window's lower-left corner,
// sized by present_viewport for m_pixel_scale.
void Renderer::present() {
    KEL_PROFILE_SCOPE("FlipBuffer");
    make_context_current();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const PresentViewport viewport = present_viewport(m_window_size.x, m_window_size.y, m_pixel_scale);
    glViewport(0, 0, viewport.width, viewport.height);
    glUseProgram(m_present_program);
    glBindVertexArray(m_quad_vao);
    glBindTextureUnit(0, m_scene_colour);
    glBindTextureUnit(1, 0);
    // The quad replaces every pixel it covers: no depth test.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // Both tests are turned back on because the scene passes expect them enabled.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

// Shows whatever present drew into the default framebuffer, then handles window events, so
// window_should_close reflects them.
void Renderer::end_frame() {
    make_context_current();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glfwSwapBuffers(m_window);
    glfwPollEvents();
}

}  // namespace kel
