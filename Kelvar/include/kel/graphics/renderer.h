#pragma once
// The window, its GL context and the frame: scene passes into a low-resolution
// 16-bit picture that is enlarged to the window by a whole factor.
#include <cstdint>
#include <map>
#include <vector>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/ext/vector_int4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "kel/graphics/map_surfaces.h"
#include "kel/graphics/map_visibility.h"
#include "kel/graphics/render_records.h"
#include "kel/graphics/uniform_blocks.h"
#include "kel/resources/resource.h"

struct GLFWwindow;

namespace kel {

class ResourceManager;

// 1 / internal picture size, used by the UI to convert its units to NDC.
extern float g_inverse_internal_width;
extern float g_inverse_internal_height;

struct GpuMesh {
    unsigned int buffer = 0;
    unsigned int vertex_array = 0;
};

// Orders handles by id (unsigned), then type.
struct HandleIdLess {
    bool operator()(ResourceHandle a, ResourceHandle b) const {
        return a.id != b.id ? a.id < b.id : a.type < b.type;
    }
};

struct ShaderProgram {
    ResourceHandle handle;
    unsigned int program = 0;
    // Programs with a tessellation stage take their geometry as patches.
    bool tessellated = false;
};

// One draw of the map: the run of vertices in the map buffer that share a
// surface texture, the kind of surface and whether their faces' light comes in
// one style.
struct MapDraw {
    unsigned int texture = 0;
    std::int32_t first_vertex = 0;
    std::int32_t vertex_count = 0;
    // Every face of the run keeps its light in the first lightmap channel only.
    bool one_light_style = false;
    MapSurface surface = MapSurface::Lit;
};

// Where a face's triangles lie in the map buffer: in the run of draw `draw`
// (-1: the face has no triangles).
struct MapFaceRange {
    std::int32_t draw = -1;
    std::int32_t first_vertex = 0;
    std::int32_t vertex_count = 0;
};

struct BoundingBox {
    glm::vec3 mins{0.0f};
    glm::vec3 maxs{0.0f};
};

class Renderer {
public:
    explicit Renderer(ResourceManager& resources);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Opens the window and creates every GL object and fixed resource. False when
    // no window or context could be made (nothing else is usable then).
    bool init(std::int32_t width, std::int32_t height);
    void begin_frame();
    void tick(float dt);
    void present();
    void end_frame();

    glm::ivec2 get_window_size() const;
    // True once the user has asked to close the window (or there is none).
    bool window_should_close() const;
    void set_view(const glm::mat4& view) { m_view = view; }
    void set_projection(const glm::mat4& projection) { m_projection = projection; }
    void update_inverse_internal_size();
    void set_fog(const glm::vec3& colour, float distance);

    // GPU caches.
    unsigned int upload_texture(ResourceHandle handle);
    void upload_mesh(ResourceHandle handle);
    void load_bsp(ResourceHandle handle);
    // Stops drawing the map (its resource is gone); nothing is drawn in its place.
    void unload_bsp();
    unsigned int texture_name(std::uint32_t id);
    GpuMesh mesh_buffers(std::uint32_t id);

    // Per-frame submissions.
    void draw_line(const glm::vec3& from, const glm::vec3& to, const glm::vec3& colour);
    void add_mesh_draw(const MeshDraw& draw);
    void add_animated_quad(const AnimatedQuad& quad);
    void add_point_light(const GpuPointLight& light, bool casts_shadows);
    void add_screen_quad(const glm::vec2& a, const glm::vec2& b, const glm::vec2& uv_a,
                         const glm::vec2& uv_b, float z, ResourceHandle texture);
    void add_ui_image(const glm::vec2& top_left, const glm::vec2& bottom_right, std::int32_t layer,
                      ResourceHandle texture);

    // Window and frame.
    GLFWwindow* m_window = nullptr;
    glm::ivec2 m_previous_window_size{0, 0};
    glm::ivec2 m_window_size{0, 0};
    unsigned int m_present_program = 0;
    unsigned int m_quad_vbo = 0;
    unsigned int m_quad_vao = 0;
    unsigned int m_scene_framebuffer = 0;
    unsigned int m_scene_colour = 0;
    unsigned int m_scene_depth = 0;
    std::int32_t m_target_height = 360;
    std::int32_t m_internal_width = 640;
    std::int32_t m_internal_height = 360;
    std::int32_t m_pixel_scale = 1;
    glm::mat4 m_view{1.0f};
    glm::mat4 m_projection{1.0f};
    unsigned int m_frame_uniforms = 0;
    FrameUniforms* m_frame_uniforms_data = nullptr;
    glm::vec3 m_fog_colour{0.1f, 0.1f, 0.015f};
    float m_fog_distance = 500.0f;
    unsigned int m_shadow_uniforms = 0;
    ShadowUniforms* m_shadow_uniforms_data = nullptr;
    ShaderProgram m_debug_program;
    ShaderProgram m_mesh_program;
    ShaderProgram m_quad_frame_program;
    ShaderProgram m_sprite_program;
    ShaderProgram m_point_light_shadow_program;
    ShaderProgram m_map_program;
    // The map and mesh programs built without the point-light loop, drawn in
    // frames that have no point light (the loop costs even when it runs zero times).
    ShaderProgram m_map_program_without_lights;
    ShaderProgram m_mesh_program_without_lights;
    // The map programs for faces lit by one light style, which blend one lightmap
    // channel instead of four.
    ShaderProgram m_map_program_one_style;
    ShaderProgram m_map_program_one_style_without_lights;
    // The unlit map programs: liquids warped in time, and the sky.
    ShaderProgram m_map_program_liquid;
    ShaderProgram m_map_program_sky;
    // Fills the pixels the map left uncovered with the dithered fog colour.
    ShaderProgram m_fog_backdrop_program;
    ResourceHandle m_present_shader;
    ResourceHandle m_white_texture;
    ResourceHandle m_dithering_lut;
    ResourceHandle m_missing_texture;
    ResourceHandle m_sphere_mesh;
    ResourceManager* m_resources = nullptr;

    // GPU caches.
    std::map<std::uint32_t, unsigned int> m_gpu_textures;
    std::map<std::uint32_t, GpuMesh> m_gpu_meshes;
    ResourceHandle m_map;
    // Surface textures of the map (GL names) and the resource ids they were uploaded under.
    std::vector<unsigned int> m_map_textures;
    std::vector<std::uint32_t> m_map_texture_ids;
    // Every polygon of the map in one buffer, grouped by surface texture; one
    // draw per texture. The lightmaps are packed into one atlas texture.
    GpuMesh m_map_geometry;
    std::vector<MapDraw> m_map_draws;
    std::uint64_t m_map_vertex_count = 0;
    unsigned int m_map_lightmap_atlas = 0;
    glm::ivec2 m_map_lightmap_atlas_size{0, 0};
    // Per polygon (same index): surface texture, its lightmap's rectangle in the
    // atlas (x, y, width, height; all 0 without a lightmap) and its vertex count.
    std::vector<unsigned int> m_map_polygon_textures;
    std::vector<glm::ivec4> m_map_polygon_lightmap_rects;
    std::vector<std::uint64_t> m_map_polygon_vertex_counts;

    // Culling. With m_cull_map set, the map pass draws only the faces the
    // camera's leaf may see that lie in view, and meshes, sprites and shadow maps
    // of lights that touch no visible leaf are skipped; unset, every face is drawn,
    // in the same order.
    bool m_cull_map = true;
    // Fog is solid from its distance on, so what lies wholly beyond it shows
    // only the fog colour: with this set, culling leaves such faces, meshes and
    // lights out, and the map pass ends by filling the pixels no face covered
    // with that colour (dithered as a face there would be), culled or not, so
    // both draw the same picture. Unset, those pixels keep the clear colour (for
    // counting the pixels no face covers).
    bool m_cull_beyond_fog = true;
    MapCullTree m_map_cull_tree;
    VisibleSet m_map_visible;
    ViewFrustum m_map_frustum;
    std::vector<MapFaceRange> m_map_face_ranges;  // by face index
    // The visible faces' vertices as one index list per surface texture
    // (first_vertex: the first index), rebuilt only when the view changes; the
    // lists whose nearest face is nearer come first.
    unsigned int m_map_index_buffer = 0;
    std::vector<MapDraw> m_map_visible_draws;
    std::vector<std::uint32_t> m_map_draw_index_ends;  // per draw: where its list ends, then starts
    std::vector<std::uint32_t> m_map_indices;
    std::uint64_t m_map_visible_face_count = 0;
    // Faces the last frame's map pass drew; mesh draws, animated quads and
    // shadow maps it skipped because nothing visible could show them.
    std::uint64_t m_map_faces_drawn = 0;
    std::uint64_t m_skipped_draws = 0;
    std::uint64_t m_skipped_shadow_maps = 0;
    struct MapViewKey {
        glm::mat4 view_projection{0.0f};
        std::int32_t leaf = -1;
        bool cull = false;
        float reach = 0.0f;
        bool valid = false;
    } m_map_view_key;
    // Box of each uploaded mesh, by resource id.
    std::map<std::uint32_t, BoundingBox> m_mesh_bounds;

    // Per-frame lists.
    std::vector<GpuPointLight> m_point_lights;
    std::int32_t m_shadow_caster_count = 0;
    std::vector<MeshDraw> m_mesh_draws;
    std::vector<AnimatedQuad> m_animated_quads;
    std::vector<LineVertex> m_line_vertices;
    std::map<ResourceHandle, std::vector<ScreenVertex>, HandleIdLess> m_screen_quads;

    // Shadow maps and the vertex arrays of the line and screen-quad passes.
    unsigned int m_shadow_maps = 0;
    unsigned int m_shadow_framebuffer = 0;
    unsigned int m_line_vao = 0;
    unsigned int m_line_vbo = 0;
    unsigned int m_screen_vao = 0;
    unsigned int m_screen_vbo = 0;
    unsigned int m_backdrop_vao = 0;  // no attributes: the backdrop's corners come from the vertex index

    // Submissions dropped this frame because the light block was full.
    std::int32_t m_dropped_lights = 0;
    // Whether the previous frame drew into the shadow maps (they are cleared
    // only while they are in use, and once more after).
    bool m_shadow_maps_used_last_frame = false;
    // Seconds of frame time so far: the clock of the animated light styles, the
    // sky's scrolling and the liquids' warp.
    double m_light_style_time = 0.0;

private:
    void make_context_current() const;
    void create_scene_targets(std::int32_t width, std::int32_t height, unsigned int colour_format);
    void rebuild_scene_targets();
    void send_frame_uniforms();
    void send_shadow_uniforms();
    ShaderProgram load_program(const char* base_path);
    ShaderProgram build_program_variant(const char* base_path, const char* defines) const;
    void create_pass_vertex_arrays();
    void create_shadow_targets();
    void clear_map_data();
    void upload_map_geometry(const class BspResource& map);
    void prepare_map_culling(const class BspResource& map);
    void clear_map_culling();
    void update_map_visibility();
    bool box_may_be_seen(const glm::vec3& mins, const glm::vec3& maxs) const;
    bool mesh_may_be_seen(ResourceHandle mesh, const glm::mat4& model) const;
    bool light_may_be_seen(const GpuPointLight& light) const;
    // Leaves out of this frame's lights those that reach no visible leaf (they light no
    // visible pixel), keeping the others in order, so no pixel loops over them.
    void drop_unseen_lights();
    std::uint64_t mesh_vertex_count(ResourceHandle mesh) const;
    void scene_viewport() const;

    void shadow_pass();
    void frame_setup();
    void debug_line_pass();
    void map_pass();
    void fog_backdrop();
    void mesh_pass();
    void animated_quad_pass();
    void screen_quad_pass();
};

}  // namespace kel
