// mapview: opens a compiled map with the engine's renderer, renders a few
// frames from a chosen camera and writes the presented picture to a PNG.
// Exit status: 0 written, 1 map or window unusable, 2 bad arguments.
#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <stb_image_write.h>

#include "kel/core/log.h"
#include "kel/graphics/renderer.h"
#include "kel/resources/bsp_entity_t.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"
#include "mapview_options.h"

namespace {

// Added to the player start's z, so the camera sits 24 units above the entity's origin.
constexpr float kEyeHeight = 24.0f;

// Only position and yaw come from the map or options; pitch is taken straight from the options in
// main.
struct Camera {
    glm::vec3 position{0.0f};
    float yaw_degrees = 0.0f;
};

// Returns the first info_player_start's origin, raised by kEyeHeight, and its "angle" property
// (default 0) as yaw. If the entity text fails to parse, it returns the default camera (origin,
// yaw 0) with no warning; a map with no player start gets the same camera plus a warning.
Camera player_start(const kel::BspResource& map, const std::string& path) {
    std::vector<kel::bsp_entity_t> records;
    Camera camera;
    if (!kel::parse_entity_text(map.m_entities.data(), map.m_entities.size(), path, map, records)) return camera;
    for (const kel::bsp_entity_t& record : records) {
        if (record.classname != "info_player_start") continue;
        camera.position = record.origin + glm::vec3(0.0f, 0.0f, kEyeHeight);
        camera.yaw_degrees = float(record.get_property_or("angle", 0));
        return camera;
    }
    kel::log(kel::LOG_WARNING, "The map has no info_player_start; the camera stands at the origin");
    return camera;
}

// Converts the chosen clock to seconds. Main takes differences of the process and thread CPU-time
// clocks to get CPU time per frame.
double cpu_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Reads the default framebuffer's back buffer. Main calls this before end_frame, so it captures
// the frame just drawn.
bool write_window_png(const std::string& path, int width, int height) {
    std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With pack alignment 1, each row is exactly width*4 bytes, matching the stride below. For 640
    // x 360 the rows are 2560 bytes; the PNG starts at byte 359*2560 and steps back 2560 bytes per
    // row.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows start at the bottom; PNG rows at the top.
    return stbi_write_png(path.c_str(), width, height, 4, pixels.data() + std::size_t(height - 1) * width * 4,
                          -width * 4) != 0;
}

}  // namespace

// Exits with 2 when the options do not parse, before any window or file work.
int main(int argc, char** argv) {
    const std::optional<MapviewOptions> options = parse_mapview_options(argc, argv);
    if (!options) return 2;

    // The map and output paths are taken relative to where mapview was started.
    const std::string map_path = std::filesystem::absolute(options->map_path).string();
    // Both paths are resolved before the working directory changes below; afterwards, relative
    // paths would resolve against the game directory.
    const std::string output_path = std::filesystem::absolute(options->output_path).string();
    std::error_code error;
    // Everything after this runs with the game directory as the working directory. Failing to
    // enter it ends with status 1.
    std::filesystem::current_path(options->game_dir, error);
    if (error) {
        std::fprintf(stderr, "mapview: cannot enter %s: %s\n", options->game_dir.c_str(), error.message().c_str());
        return 1;
    }

    kel::ResourceManager resources;
    kel::Renderer renderer(resources);
    // The window and GL context come from init; every GL call below needs them.
    if (!renderer.init(options->width, options->height)) return 1;

    const auto now = [] { return std::chrono::steady_clock::now(); };
    const auto ms = [](auto from, auto to) { return std::chrono::duration<double, std::milli>(to - from).count(); };
    auto load_start = now();
    kel::ResourceHandle map = resources.load(map_path, kel::ResourceType::Bsp);
    if (map.is_null()) {
        std::fprintf(stderr, "mapview: %s could not be loaded\n", map_path.c_str());
        return 1;
    }
    auto upload_start = now();
    renderer.load_bsp(map);
    // glFinish makes the upload time include the GPU finishing the work, not just queuing it.
    glFinish();
    auto upload_end = now();
    // In bench mode, the map is unloaded and loaded again to time a map switch separately from the
    // first load.
    if (options->bench) {
        std::printf("mapview: first load %.1f ms (read %.1f ms, GPU upload %.1f ms)\n", ms(load_start, upload_end),
                    ms(load_start, upload_start), ms(upload_start, upload_end));
        // A map switch as the game makes one: the old map's GPU data and resources
        // go, the new one is read and uploaded (here the same map again).
        load_start = now();
        resources.unload_resource(map);
        map = resources.load(map_path, kel::ResourceType::Bsp);
        upload_start = now();
        // Upload happens only for a valid handle, but the timer still stops. A null handle then
        // exits with status 1, after the timing.
        if (map.is_valid()) renderer.load_bsp(map);
        glFinish();
        upload_end = now();
        if (map.is_null()) return 1;
        std::printf("mapview: map switch %.1f ms (unload and read %.1f ms, GPU upload %.1f ms)\n",
                    ms(load_start, upload_end), ms(load_start, upload_start), ms(upload_start, upload_end));
    }
    // Both culling flags are set before the first frame, so every frame draws the same way.
    renderer.m_cull_map = !options->no_cull;
    // Counting the pixels no face covers needs them left in the clear colour.
    renderer.m_cull_beyond_fog = !options->count_background;
    // Only the fog distance is overridden; the renderer's current fog colour is kept.
    if (options->fog_distance) renderer.set_fog(renderer.m_fog_colour, *options->fog_distance);
    // Counted before any skipping, then forced to 0 when the map pass is skipped, so the bench
    // line reports what is actually drawn.
    std::size_t map_polygons = renderer.m_map_polygon_vertex_counts.size();
    if (options->skip_map_pass) {
        // Same upload, nothing for the map and shadow passes to draw.
        renderer.m_map_draws.clear();
        renderer.m_map_vertex_count = 0;
        map_polygons = 0;
    }

    // Position and yaw from the options override the player start independently of each other.
    Camera camera = player_start(*resources.get<kel::BspResource>(map), map_path);
    if (options->position) camera.position = *options->position;
    if (options->yaw_degrees) camera.yaw_degrees = *options->yaw_degrees;
    const float yaw = glm::radians(camera.yaw_degrees);
    const float pitch = glm::radians(options->pitch_degrees);
    // Z-up direction from yaw around z and pitch above the horizon. For example, yaw 90 and pitch
    // 0 give (0, 1, 0).
    const glm::vec3 forward{std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), std::sin(pitch)};
    const glm::mat4 view = glm::lookAt(camera.position, camera.position + forward, glm::vec3(0.0f, 0.0f, 1.0f));
    // The game camera's projection.
    const glm::mat4 projection = glm::perspective(1.3962634f, 1.7777778f, 0.1f, 5000.0f);

    // The first frame builds the targets and warms up the driver; timing starts after it.
    const int warm_up = options->bench ? 1 : 0;
    // Set when frame equals warm_up. With bench, frame 0 is excluded; without it, timing starts at
    // frame 0.
    double wall_start = 0.0, process_start = 0.0, thread_start = 0.0;
    std::uint64_t faces_drawn = 0;
    // Runs frames + warm_up times. With bench and 10 frames, that is 11 passes: frame 0 warms up
    // and frames 1 to 10 are timed.
    for (int frame = 0; frame < options->frames + warm_up; ++frame) {
        if (frame == warm_up) {
            glFinish();
            wall_start = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            process_start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
            thread_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        }
        renderer.begin_frame();
        // Cleared after begin_frame, so any pixel no face covers stays exactly cyan, which is what
        // the count later looks for.
        if (options->count_background) {
            const float cyan[4] = {0.0f, 1.0f, 1.0f, 1.0f};
            glClearNamedFramebufferfv(renderer.m_scene_framebuffer, GL_COLOR, 0, cyan);
        }
        renderer.set_view(view);
        renderer.set_projection(projection);
        renderer.tick(0.016f);
        // Only timed frames add to the total, so dividing by options->frames gives a true
        // per-frame average.
        if (frame >= warm_up) faces_drawn += renderer.m_map_faces_drawn;
        // The last pass waits for the GPU so wall time covers all queued frames, then reports
        // results and writes the PNG.
        if (frame + 1 == options->frames + warm_up) {
            glFinish();
            if (options->bench) {
                const double wall =
                    std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() -
                    wall_start;
                const double frames = double(options->frames);
                std::printf("mapview: %d frames, %.1f frames/s, %.2f ms/frame wall, %.2f ms/frame CPU (all "
                            "threads), %.2f ms/frame CPU (main thread), %zu map polygons, %.1f faces drawn/frame "
                            "(%s)\n",
                            options->frames, frames / wall, 1000.0 * wall / frames,
                            1000.0 * (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process_start) / frames,
                            1000.0 * (cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - thread_start) / frames,
                            map_polygons, double(faces_drawn) / frames, options->no_cull ? "no culling" : "culled");
            }
            // Reads the scene framebuffer at its internal size, which can differ from the window.
            // Pixels with RGB exactly 0, 255, 255 are counted; alpha is ignored.
            if (options->count_background) {
                const int w = renderer.m_internal_width, h = renderer.m_internal_height;
                std::vector<unsigned char> scene(std::size_t(w) * std::size_t(h) * 4);
                glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer.m_scene_framebuffer);
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, scene.data());
                std::size_t background = 0;
                for (std::size_t i = 0; i < scene.size(); i += 4)
                    background += scene[i] == 0 && scene[i + 1] == 255 && scene[i + 2] == 255;
                std::printf("mapview: %zu background pixels of %d x %d\n", background, w, h);
            }
            // The PNG uses the window size and the default framebuffer, not the internal scene
            // size.
            const glm::ivec2 size = renderer.get_window_size();
            if (!write_window_png(output_path, size.x, size.y)) {
                std::fprintf(stderr, "mapview: could not write %s\n", output_path.c_str());
                return 1;
            }
        }
        // Presenting comes after the readback, so the picture read is the frame that was just
        // rendered.
        renderer.end_frame();
    }
    return 0;
}
