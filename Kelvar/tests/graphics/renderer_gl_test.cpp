// Renderer behaviour on a real GL context (Xvfb + Mesa in CI), checked by
// reading pixels back. Pictures of interest are written to the temp folder.
#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <array>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "kel/graphics/renderer.h"
#include "kel/graphics/shader_compiler.h"
#include "kel/graphics/submission_math.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"
#include "support/bsp_writer.h"
#include "support/gl_test_window.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace kel {
namespace {

using test::Rgba;

std::vector<Vertex> floor_quad(float half) {
    auto v = [](float x, float y, float u, float t) {
        Vertex out;
        out.position = {x, y, 0.0f};
        out.normal = {0.0f, 0.0f, 1.0f};
        out.uv = {u, t};
        return out;
    };
    return {v(-half, -half, 0, 1), v(half, -half, 1, 1), v(half, half, 1, 0),
            v(-half, -half, 0, 1), v(half, half, 1, 0),  v(-half, half, 0, 0)};
}

class RendererGl : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::has_display()) GTEST_SKIP() << "no X display: window tests run under xvfb-run";
        m_game_dir.emplace("render");
        test::install_simple_asset_loaders(resources);
    }
    void TearDown() override {
        renderer.reset();  // closes its window
        m_game_dir.reset();
    }

    void open(int width, int height) {
        renderer = std::make_unique<Renderer>(resources);
        ASSERT_TRUE(renderer->init(width, height));
        renderer->set_fog(glm::vec3(0.0f), 1.0e7f);  // no fog: colours stay exact
    }

    // Camera straight above the origin looking down, +Y up on screen.
    void look_down_from(float height) {
        m_view = glm::lookAt(glm::vec3(0, 0, height), glm::vec3(0), glm::vec3(0, 1, 0));
        m_projection = glm::perspective(glm::radians(60.0f), 640.0f / 360.0f, 1.0f, 4000.0f);
        renderer->set_view(m_view);
        renderer->set_projection(m_projection);
    }

    // Camera at `eye` looking at `target` with a 90-degree field of view, +Y up on screen.
    void look_down_wide(const glm::vec3& eye, const glm::vec3& target) {
        m_view = glm::lookAt(eye, target, glm::vec3(0, 1, 0));
        m_projection = glm::perspective(glm::radians(90.0f), 640.0f / 360.0f, 1.0f, 4000.0f);
        renderer->set_view(m_view);
        renderer->set_projection(m_projection);
    }

    // Internal pixel a world point lands on.
    glm::ivec2 pixel_of(const glm::vec3& world) const {
        const glm::vec4 clip = m_projection * m_view * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {int((ndc.x * 0.5f + 0.5f) * float(renderer->m_internal_width)),
                int((ndc.y * 0.5f + 0.5f) * float(renderer->m_internal_height))};
    }

    std::vector<Rgba> scene_pixels() const {
        return test::read_pixels(renderer->m_scene_framebuffer, renderer->m_internal_width,
                                 renderer->m_internal_height);
    }
    Rgba scene_at(const std::vector<Rgba>& pixels, glm::ivec2 p) const {
        return pixels[std::size_t(p.y) * std::size_t(renderer->m_internal_width) + std::size_t(p.x)];
    }

    // A map of two 64 x 16 faces on the Z plane, looking up, both with the archive's
    // "wall" texture (ramp palette: (64, 191, 32)): the first (y 0..16) lit from
    // offset 0 of `lighting`, the second (y 32..48) from `second_light_offset`
    // (-1: unlit). Opens the renderer and uploads the map.
    ResourceHandle load_two_strips(const std::string& file, std::int32_t second_light_offset,
                                   const std::vector<std::uint8_t>& lighting,
                                   std::array<std::uint8_t, 4> first_styles = {0, 255, 255, 255},
                                   std::array<std::uint8_t, 4> second_styles = {0, 255, 255, 255},
                                   std::uint32_t second_texinfo_flags = 0) {
        test::WadWriter archive;
        archive.add_texture("wall", 2, 2, {64, 64, 64, 64});
        archive.write("test.wad");
        test::BspWriter w;
        const auto info = w.add_texinfo({1, 0, 0}, 0, {0, 1, 0}, 0, 0);
        // Corners clockwise seen from above, so the faces look up.
        w.add_face({{0, 0, 0}, {0, 16, 0}, {64, 16, 0}, {64, 0, 0}}, info, 2, 0);
        const auto second_info = second_texinfo_flags ? w.add_texinfo({1, 0, 0}, 0, {0, 1, 0}, 0, 0) : info;
        w.texinfo[std::size_t(second_info)].flags = second_texinfo_flags;
        w.add_face({{0, 32, 0}, {0, 48, 0}, {64, 48, 0}, {64, 32, 0}}, second_info, 2, second_light_offset);
        std::copy(first_styles.begin(), first_styles.end(), w.faces[0].styles);
        std::copy(second_styles.begin(), second_styles.end(), w.faces[1].styles);
        w.lighting = lighting;
        w.add_model(0, 2, {0, 0, 0}, {64, 48, 0});
        w.write(file);
        open(1280, 720);
        if (!renderer->m_window) return {};
        const ResourceHandle map = resources.load((std::filesystem::current_path() / file).string(), ResourceType::Bsp);
        EXPECT_TRUE(map.is_valid());
        if (map.is_valid()) renderer->load_bsp(map);
        return map;
    }

    // How one channel of the pixels in [lo, hi) landed on the two 5-bit levels
    // that value * 31 / 255 plus a threshold (2 / 255 to 253 / 255) can reach: a
    // pixel shows the upper one where the threshold table's byte is at least
    // (lower + 1) * 255 - value * 31.
    struct DitherCount {
        int upper = 0, total = 0, off_level = 0, off_pattern = 0;
        double upper_share() const { return total > 0 ? double(upper) / double(total) : 0.0; }
    };
    DitherCount count_dither(const std::vector<Rgba>& pixels, glm::ivec2 lo, glm::ivec2 hi, int channel,
                             std::uint8_t value) const {
        const auto* table = resources.get<TextureResource>(renderer->m_dithering_lut);
        const int lower = (int(value) * 31 + 2) / 255;
        const int upper_from = (lower + 1) * 255 - int(value) * 31;
        DitherCount count;
        for (int y = lo.y; y < hi.y; ++y) {
            for (int x = lo.x; x < hi.x; ++x) {
                const Rgba p = scene_at(pixels, {x, y});
                const std::uint8_t stored = channel == 0 ? p.r : channel == 1 ? p.g : p.b;
                const int level = (int(stored) * 31 + 127) / 255;
                const int threshold = table->pixels[(std::size_t(y % 8) * 8 + std::size_t(x % 8)) * 4];
                ++count.total;
                if (level == lower + 1) ++count.upper;
                if (level != lower && level != lower + 1) ++count.off_level;
                if ((level == lower + 1) != (threshold >= upper_from)) ++count.off_pattern;
            }
        }
        return count;
    }

    void save(const std::string& name, const std::vector<Rgba>& pixels, int width, int height) {
        test::write_png(std::filesystem::temp_directory_path() / name, width, height, pixels);
    }

    ResourceManager resources;
    std::unique_ptr<Renderer> renderer;
    glm::mat4 m_view{1.0f}, m_projection{1.0f};

private:
    std::optional<test::ScratchGameDir> m_game_dir;
};

TEST_F(RendererGl, StartsWithEveryProgramLinkedAndNoErrors) {
    test::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(open(1280, 720));
    renderer->begin_frame();
    renderer->tick(0.016f);
    renderer->end_frame();
    for (const auto& line : log.lines()) EXPECT_NE(line.level, LOG_ERROR) << line.text;
    EXPECT_EQ(log.count("GL Debug Callback"), 0);
    for (const ShaderProgram* p : {&renderer->m_debug_program, &renderer->m_mesh_program,
                                   &renderer->m_quad_frame_program, &renderer->m_sprite_program,
                                   &renderer->m_point_light_shadow_program, &renderer->m_map_program,
                                   &renderer->m_map_program_without_lights,
                                   &renderer->m_mesh_program_without_lights,
                                   &renderer->m_map_program_one_style,
                                   &renderer->m_map_program_one_style_without_lights,
                                   &renderer->m_map_program_liquid, &renderer->m_map_program_sky}) {
        GLint linked = GL_FALSE;
        glGetProgramiv(p->program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << p->program;
    }
    EXPECT_NE(renderer->texture_name(renderer->m_white_texture.id), 0u);
    EXPECT_NE(renderer->texture_name(renderer->m_dithering_lut.id), 0u);
    EXPECT_NE(renderer->texture_name(renderer->m_missing_texture.id), 0u);
}

TEST_F(RendererGl, SceneTargetIsA16BitPictureAtTheChosenSize) {
    test::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(open(1280, 720));
    renderer->begin_frame();
    EXPECT_EQ(renderer->m_pixel_scale, 2);
    EXPECT_EQ(renderer->m_internal_width, 640);
    EXPECT_EQ(renderer->m_internal_height, 360);
    EXPECT_FLOAT_EQ(g_inverse_internal_width, 1.0f / 640.0f);
    EXPECT_EQ(glCheckNamedFramebufferStatus(renderer->m_scene_framebuffer, GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    GLint format = 0, red_bits = 0, width = 0;
    glGetTextureLevelParameteriv(renderer->m_scene_colour, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTextureLevelParameteriv(renderer->m_scene_colour, 0, GL_TEXTURE_RED_SIZE, &red_bits);
    glGetTextureLevelParameteriv(renderer->m_scene_colour, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(format, GL_RGB5_A1);
    EXPECT_EQ(red_bits, 5);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(log.count("Framebuffer is not complete!"), 0);
}

TEST_F(RendererGl, ATooNarrowWindowFallsBackToAWindowSizedFloatTarget) {
    ASSERT_NO_FATAL_FAILURE(open(1280, 720));
    renderer->begin_frame();
    glfwSetWindowSize(renderer->m_window, 1, 720);
    glfwPollEvents();
    renderer->begin_frame();
    if (renderer->m_window_size.x != 1) GTEST_SKIP() << "the display did not resize the window";
    EXPECT_EQ(renderer->m_internal_width, 0);
    GLint format = 0;
    glGetTextureLevelParameteriv(renderer->m_scene_colour, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RGBA16F);
    renderer->tick(0.0f);  // must not fail with a zero-width picture

    glfwSetWindowSize(renderer->m_window, 1280, 720);
    glfwPollEvents();
    renderer->begin_frame();
    glGetTextureLevelParameteriv(renderer->m_scene_colour, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RGB5_A1);
    EXPECT_EQ(renderer->m_internal_width, 640);
}

TEST_F(RendererGl, PresentEnlargesEachInternalPixelIntoAWholeBlock) {
    ASSERT_NO_FATAL_FAILURE(open(1281, 721));  // k = 2; the last column and row stay clear
    const ResourceHandle red = test::add_solid_texture(resources, "test/red", 255, 0, 0);
    renderer->upload_texture(red);
    renderer->begin_frame();
    ASSERT_EQ(renderer->m_pixel_scale, 2);
    // One internal pixel at column 10, row 20 (from the bottom).
    const float px = 2.0f / 640.0f, py = 2.0f / 360.0f;
    renderer->add_screen_quad({-1.0f + 10 * px, -1.0f + 21 * py}, {-1.0f + 11 * px, -1.0f + 20 * py}, {0, 0},
                              {1, 1}, 0.5f, red);
    renderer->tick(0.0f);
    const std::vector<Rgba> window = test::read_pixels(0, 1281, 721);
    save("kelvar_present_scale.png", window, 1281, 721);
    auto at = [&](int x, int y) { return window[std::size_t(y) * 1281 + std::size_t(x)]; };
    for (int y : {40, 41}) {
        for (int x : {20, 21}) EXPECT_EQ(at(x, y).r, 255) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{19, 40}, {22, 40}, {20, 39}, {20, 42}}) EXPECT_LT(at(x, y).r, 100) << x << "," << y;
    // Outside the enlarged picture: the clear colour (0.1 grey).
    EXPECT_NEAR(at(1280, 300).r, 26, 2);
    EXPECT_NEAR(at(600, 720).g, 26, 2);
    renderer->end_frame();
}

TEST_F(RendererGl, UntexturedDrawsUseThePlaceholderOrWhite) {
    ASSERT_NO_FATAL_FAILURE(open(1280, 720));
    const ResourceHandle floor = test::add_test_mesh(resources, "test/floor", floor_quad(100.0f));
    renderer->upload_mesh(floor);
    renderer->begin_frame();
    look_down_from(300.0f);
    MeshDraw draw;
    draw.mesh = floor;  // texture left null
    draw.position = {-110.0f, 0.0f, 0.0f};
    renderer->add_mesh_draw(draw);
    AnimatedQuad quad;
    quad.mesh = floor;
    quad.position = {110.0f, 0.0f, 0.0f};
    renderer->add_animated_quad(quad);
    renderer->tick(0.0f);
    const auto pixels = scene_pixels();
    save("kelvar_placeholder.png", pixels, 640, 360);

    int magenta = 0, black = 0;
    for (int x = -200; x <= -20; x += 5) {
        const Rgba p = scene_at(pixels, pixel_of({float(x), 30.0f, 0.0f}));
        if (p.r == 255 && p.g == 0 && p.b == 255) ++magenta;
        if (p.r == 0 && p.g == 0 && p.b == 0) ++black;
        EXPECT_EQ(p.g, 0);
    }
    EXPECT_GT(magenta, 5);
    EXPECT_GT(black, 5);
    const Rgba sprite = scene_at(pixels, pixel_of({110.0f, 30.0f, 0.0f}));
    EXPECT_EQ(sprite.r, 255);
    EXPECT_EQ(sprite.g, 255);
    EXPECT_EQ(sprite.b, 255);
    EXPECT_TRUE(renderer->m_animated_quads.empty());
}

// The shipped programs have no tessellation stage and take plain triangles; a
// program that has one gets its geometry as patches (triangles would not draw).
TEST_F(RendererGl, AMeshProgramWithATessellationStageDrawsItsMeshesAsPatches) {
    const std::filesystem::path shaders = std::filesystem::current_path() / "assets" / "shaders";
    const std::filesystem::path shipped = std::filesystem::read_symlink(shaders);
    std::filesystem::remove(shaders);
    std::filesystem::copy(shipped, shaders);
    const char* block =
        "layout(std140, binding = 0) uniform FrameBlock { mat4 view; mat4 projection; mat4 model; };\n";
    std::ofstream(shaders / "mesh.vert") << "#version 450 core\nlayout(location = 0) in vec3 position;\n"
                                            "out vec3 corner;\nvoid main() { corner = position; }\n";
    std::ofstream(shaders / "mesh.tess") << "#version 450 core\nlayout(triangles, equal_spacing, ccw) in;\n"
                                         << block
                                         << "in vec3 corner[];\nvoid main() {\n"
                                            "  vec3 p = gl_TessCoord.x * corner[0] + gl_TessCoord.y * corner[1] +"
                                            " gl_TessCoord.z * corner[2];\n"
                                            "  gl_Position = projection * view * model * vec4(p, 1.0);\n}\n";
    std::ofstream(shaders / "mesh.frag") << "#version 450 core\nout vec4 colour;\n"
                                            "void main() { colour = vec4(1.0, 0.0, 0.0, 1.0); }\n";

    test::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(open(1280, 720));
    EXPECT_TRUE(renderer->m_mesh_program.tessellated);
    EXPECT_FALSE(renderer->m_map_program.tessellated);
    const ResourceHandle floor = test::add_test_mesh(resources, "test/floor", floor_quad(100.0f));
    renderer->upload_mesh(floor);
    renderer->begin_frame();
    look_down_from(300.0f);
    MeshDraw draw;
    draw.mesh = floor;
    renderer->add_mesh_draw(draw);
    renderer->tick(0.0f);
    const Rgba centre = scene_at(scene_pixels(), pixel_of({10.0f, 10.0f, 0.0f}));
    EXPECT_EQ(centre.r, 255);
    EXPECT_EQ(centre.g, 0);
    for (const auto& line : log.lines()) EXPECT_NE(line.level, LOG_WARNING) << line.text;
}

TEST_F(RendererGl, MirroredMeshesKeepTheirFrontFaces) {
    // A negative scale factor reverses the winding; the mirrored quad must still
    // show its front to a camera that sees the plain one's front.
    ASSERT_NO_FATAL_FAILURE(open(1280, 720));
    const ResourceHandle floor = test::add_test_mesh(resources, "test/floor", floor_quad(100.0f));
    const ResourceHandle red = test::add_solid_texture(resources, "test/red", 255, 0, 0);
    renderer->upload_mesh(floor);
    renderer->upload_texture(red);
    renderer->begin_frame();
    look_down_from(300.0f);
    struct Case {
        float x;
        glm::vec3 scale;
    };
    const Case cases[] = {{-110.0f, {1.0f, 1.0f, 1.0f}}, {110.0f, {1.0f, -1.0f, 1.0f}}, {0.0f, {-0.2f, -0.2f, 1.0f}}};
    for (const Case& c : cases) {
        MeshDraw draw;
        draw.mesh = floor;
        draw.texture = red;
        draw.position = {c.x, 0.0f, 0.0f};
        draw.scale = c.scale;
        renderer->add_mesh_draw(draw);
    }
    renderer->tick(0.0f);
    const auto pixels = scene_pixels();
    for (const Case& c : cases) {
        const Rgba p = scene_at(pixels, pixel_of({c.x, 10.0f, 0.0f}));
        EXPECT_EQ(p.r, 255) << "scale " << c.scale.x << ", " << c.scale.y << ", " << c.scale.z;
        EXPECT_EQ(p.g, 0);
    }
}

TEST_F(RendererGl, ScreenQuadsOfLaterTexturesStillStayBehindLowerLayers) {
    ASSERT_NO_FATAL_FAILURE(open(1280, 720));
    const ResourceHandle red = test::add_solid_texture(resources, "test/red", 255, 0, 0);
    const ResourceHandle blue = test::add_solid_texture(resources, "test/blue", 0, 0, 255);
    renderer->upload_texture(red);
    renderer->upload_texture(blue);
    // Groups are drawn in ascending texture id: give the first-drawn group the front layer.
    const bool red_first = red.id < blue.id;
    const ResourceHandle front = red_first ? red : blue;
    const ResourceHandle back = red_first ? blue : red;
    renderer->begin_frame();
    renderer->add_ui_image({-1.0f, 1.0f}, {1.0f, -1.0f}, 5, back);
    renderer->add_ui_image({-0.5f, 0.5f}, {0.5f, -0.5f}, -1, front);
    renderer->tick(0.0f);
    const auto pixels = scene_pixels();
    const Rgba centre = scene_at(pixels, {320, 180});
    const Rgba corner = scene_at(pixels, {10, 10});
    EXPECT_EQ(red_first ? centre.r : centre.b, 255);
    EXPECT_EQ(red_first ? corner.b : corner.r, 255);
}

TEST_F(RendererGl, TranslucentScreenTexelsCoverTheirShareOfPixels) {
    // The renderer never blends: a UI texel's alpha decides how many pixels of
    // its area it covers, through the ordered threshold map.
    ASSERT_NO_FATAL_FAILURE(open(1280, 720));
    const ResourceHandle back = test::add_solid_texture(resources, "test/red", 255, 0, 0);
    renderer->upload_texture(back);
    const auto* table = resources.get<TextureResource>(renderer->m_dithering_lut);
    ASSERT_EQ(table->width, 8);
    ASSERT_EQ(table->height, 8);
    struct Case {
        std::uint8_t alpha;
        double low, high;  // share of covered pixels
    };
    const Case cases[] = {{0, 0.0, 0.0}, {64, 0.2, 0.3}, {128, 0.45, 0.55}, {200, 0.74, 0.84}, {255, 1.0, 1.0}};
    for (const Case& c : cases) {
        const std::string path = "test/black_" + std::to_string(c.alpha);
        const ResourceHandle front =
            test::add_test_texture(resources, path, 1, 1, {0, 0, 0, c.alpha});
        renderer->upload_texture(front);
        renderer->begin_frame();
        renderer->add_ui_image({-1.0f, 1.0f}, {1.0f, -1.0f}, 5, back);
        renderer->add_ui_image({-0.5f, 0.5f}, {0.5f, -0.5f}, 1, front);
        renderer->tick(0.0f);
        const auto pixels = scene_pixels();
        int covered = 0, total = 0, mismatches = 0;
        for (int y = 120; y < 240; ++y) {
            for (int x = 200; x < 440; ++x) {
                const Rgba p = scene_at(pixels, {x, y});
                ++total;
                if (p.r < 64) ++covered;
                // The pattern is the threshold table's, texel (x mod 8, y mod 8).
                const std::uint8_t threshold = table->pixels[(std::size_t(y % 8) * 8 + std::size_t(x % 8)) * 4];
                if ((p.r < 64) != (c.alpha >= threshold)) ++mismatches;
            }
        }
        const double share = double(covered) / double(total);
        EXPECT_EQ(mismatches, 0) << "alpha " << int(c.alpha) << ": pixels off the threshold table's pattern";
        EXPECT_GE(share, c.low) << "alpha " << int(c.alpha);
        EXPECT_LE(share, c.high) << "alpha " << int(c.alpha);
        EXPECT_EQ(scene_at(pixels, {10, 10}).r, 255) << "outside the overlay";
    }
}

// The programs quantise to 5-bit levels themselves, so what the scene target
// holds does not depend on how the store rounds. A grey of 8-bit value v is
// v * 31 / 255 in 5-bit steps: 74 and 181 sit on levels 9 and 22 (they are
// those levels widened to 8 bits), 37 lies halfway between levels 4 and 5.
TEST_F(RendererGl, OrderedDitherLandsOnFiveBitLevelsWhateverTheStoreRounds) {
    ASSERT_NO_FATAL_FAILURE(open(1280, 720));
    const ResourceHandle floor = test::add_test_mesh(resources, "test/floor", floor_quad(400.0f));
    renderer->upload_mesh(floor);
    enum class Draw { Mesh, AnimatedQuad, ScreenImage };
    struct Case { const char* what; Draw draw; std::uint8_t grey; double upper_share; };
    const Case cases[] = {
        {"unlit mesh on level 9", Draw::Mesh, 74, 0.0},
        {"unlit mesh on level 22", Draw::Mesh, 181, 0.0},
        {"unlit mesh halfway between 4 and 5", Draw::Mesh, 37, 0.5},
        {"world sprite on level 9", Draw::AnimatedQuad, 74, 0.0},
        {"world sprite halfway between 4 and 5", Draw::AnimatedQuad, 37, 0.5},
        {"screen image on level 22", Draw::ScreenImage, 181, 0.0},
        {"screen image halfway between 4 and 5", Draw::ScreenImage, 37, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = "test/grey_" + std::to_string(c.grey);
        const ResourceHandle grey = resources.is_loaded(path, ResourceType::Texture)
                                        ? make_resource_handle(path, ResourceType::Texture)
                                        : test::add_solid_texture(resources, path, c.grey, c.grey, c.grey);
        renderer->upload_texture(grey);
        renderer->begin_frame();
        look_down_from(300.0f);
        if (c.draw == Draw::Mesh) {
            MeshDraw draw;
            draw.mesh = floor;
            draw.texture = grey;
            renderer->add_mesh_draw(draw);
        } else if (c.draw == Draw::AnimatedQuad) {
            AnimatedQuad quad;
            quad.mesh = floor;
            quad.texture = grey;
            renderer->add_animated_quad(quad);
        } else {
            renderer->add_ui_image({-1.0f, 1.0f}, {1.0f, -1.0f}, 1, grey);
        }
        renderer->tick(0.0f);
        const DitherCount count = count_dither(scene_pixels(), {290, 150}, {350, 210}, 0, c.grey);
        EXPECT_EQ(count.off_level, 0);
        EXPECT_EQ(count.off_pattern, 0) << "pixels off the threshold table's pattern";
        EXPECT_NEAR(count.upper_share(), c.upper_share, 0.02);
    }
}

// The map program too: the full-bright strip's texel (64, 191, 32) lies 78 %, 22 % and
// 89 % of the way from the 5-bit level below to the one above, and so many of its
// pixels show the upper level. (A sky or liquid face is full bright in a lit map.)
TEST_F(RendererGl, AnUnlitMapTexelDithersInTheShareOfEachChannel) {
    test::LogCapture log;
    constexpr std::uint32_t kSkyOrLiquid = 1;
    ASSERT_NO_FATAL_FAILURE(load_two_strips("dither.bsp", -1, std::vector<std::uint8_t>(10, 128), {0, 255, 255, 255},
                                            {0, 255, 255, 255}, kSkyOrLiquid));
    renderer->begin_frame();
    look_down_wide({32, 24, 60}, {32, 24, 0});
    renderer->tick(0.0f);
    const auto pixels = scene_pixels();
    // Inside the unlit strip (y 32..48), clear of its edges.
    const glm::ivec2 lo = pixel_of({4.0f, 34.0f, 0.0f});
    const glm::ivec2 hi = pixel_of({60.0f, 46.0f, 0.0f});
    struct Case { const char* channel; std::uint8_t value; double upper_share; };
    const Case cases[] = {{"red", 64, 50.0 / 64.0}, {"green", 191, 14.0 / 64.0}, {"blue", 32, 57.0 / 64.0}};
    for (int channel = 0; channel < 3; ++channel) {
        const Case& c = cases[channel];
        SCOPED_TRACE(c.channel);
        const DitherCount count = count_dither(pixels, lo, hi, channel, c.value);
        ASSERT_GT(count.total, 500);
        EXPECT_EQ(count.off_level, 0);
        EXPECT_EQ(count.off_pattern, 0) << "pixels off the threshold table's pattern";
        EXPECT_NEAR(count.upper_share(), c.upper_share, 0.03);
    }
}

TEST_F(RendererGl, AShadowCastingLightLeavesAShadowBehindAnOccluder) {
    ASSERT_NO_FATAL_FAILURE(open(1280, 720));
    const ResourceHandle floor = test::add_test_mesh(resources, "test/floor", floor_quad(100.0f));
    const ResourceHandle block = test::add_test_mesh(resources, "test/block", floor_quad(5.0f));
    const ResourceHandle grey = test::add_solid_texture(resources, "test/grey", 100, 100, 100);
    for (ResourceHandle mesh : {floor, block}) renderer->upload_mesh(mesh);
    renderer->upload_texture(grey);

    auto frame = [&](bool casts_shadows) {
        renderer->begin_frame();
        look_down_from(300.0f);
        MeshDraw lit;
        lit.texture = grey;
        lit.material_flag_0 = 1;
        lit.mesh = floor;
        renderer->add_mesh_draw(lit);
        lit.mesh = block;  // a 10 x 10 plate at height 30, x 10..20
        lit.position = {15.0f, 0.0f, 30.0f};
        renderer->add_mesh_draw(lit);
        renderer->add_point_light(GpuPointLight{{3.0f, 3.0f, 3.0f, 200.0f}, {0.0f, 0.0f, 60.0f}, 0.0f},
                                  casts_shadows);
        renderer->tick(0.0f);
        return scene_pixels();
    };

    const auto shadowed = frame(true);
    save("kelvar_shadow.png", shadowed, 640, 360);
    // The plate's shadow falls on x 20..40 of the floor; x = -30 mirrors it in the open.
    const Rgba in_shadow = scene_at(shadowed, pixel_of({30.0f, 0.0f, 0.0f}));
    const Rgba in_light = scene_at(shadowed, pixel_of({-30.0f, 0.0f, 0.0f}));
    EXPECT_GT(int(in_light.r), int(in_shadow.r) + 60);

    const auto unshadowed = frame(false);
    const Rgba no_shadow = scene_at(unshadowed, pixel_of({30.0f, 0.0f, 0.0f}));
    EXPECT_NEAR(int(no_shadow.r), int(in_light.r), 10);
}

// The cube maps end at their far plane (300 units); a floor 400 units below a
// shadow-casting light with nothing in between is lit as by a light without a map.
TEST_F(RendererGl, ReceiversBeyondTheShadowFarPlaneAreLit) {
    ASSERT_NO_FATAL_FAILURE(open(1280, 720));
    const ResourceHandle floor = test::add_test_mesh(resources, "test/floor", floor_quad(400.0f));
    const ResourceHandle grey = test::add_solid_texture(resources, "test/grey", 100, 100, 100);
    renderer->upload_mesh(floor);
    renderer->upload_texture(grey);
    auto centre_red = [&](bool casts_shadows) {
        renderer->begin_frame();
        look_down_from(300.0f);
        MeshDraw lit;
        lit.mesh = floor;
        lit.texture = grey;
        lit.material_flag_0 = 1;
        renderer->add_mesh_draw(lit);
        renderer->add_point_light(GpuPointLight{{3.0f, 3.0f, 3.0f, 1000.0f}, {0.0f, 0.0f, 400.0f}, 0.0f},
                                  casts_shadows);
        renderer->tick(0.0f);
        return int(scene_at(scene_pixels(), pixel_of({0.0f, 0.0f, 0.0f})).r);
    };
    const int without_map = centre_red(false);
    const int with_map = centre_red(true);
    EXPECT_GT(without_map, 100) << "the light reaches the floor";
    EXPECT_NEAR(with_map, without_map, 10);
}

TEST_F(RendererGl, DebugLinesAreDrawnWithThisFramesCamera) {
    ASSERT_NO_FATAL_FAILURE(open(1280, 720));
    renderer->begin_frame();
    look_down_from(300.0f);
    for (float y = -50.0f; y <= 50.0f; y += 1.0f) renderer->draw_line({-50, y, 0}, {50, y, 0}, {0, 1, 0});
    renderer->tick(0.0f);
    const auto pixels = scene_pixels();
    save("kelvar_lines.png", pixels, 640, 360);
    // Lines one unit apart cover the square but for a few rounding gaps.
    int green = 0, total = 0;
    for (int x = -45; x <= 45; x += 3) {
        for (int y = -45; y <= 45; y += 3) {
            const Rgba p = scene_at(pixels, pixel_of({float(x) + 0.3f, float(y) + 0.3f, 0.0f}));
            green += p.g == 255 && p.r == 0 ? 1 : 0;
            ++total;
        }
    }
    EXPECT_GT(green, total * 3 / 4);
    EXPECT_EQ(scene_at(pixels, pixel_of({80.0f, 0.0f, 0.0f})).g, 24);  // outside: clear colour
}

TEST_F(RendererGl, BillboardQuadFacesTheCameraUprightAndUnmirrored) {
    ASSERT_NO_FATAL_FAILURE(open(1280, 720));
    const ResourceHandle quad = resources.load("assets/meshes/quad.obj", ResourceType::Mesh);
    ASSERT_TRUE(quad.is_valid());
    renderer->upload_mesh(quad);
    // Top row red, green; bottom row blue, white.
    const ResourceHandle corners = test::add_test_texture(
        resources, "test/corners", 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    renderer->upload_texture(corners);

    const glm::vec3 camera{30.0f, -100.0f, 10.0f};
    for (const bool upright : {true, false}) {
        renderer->begin_frame();
        m_view = glm::lookAt(camera, glm::vec3(0.0f), glm::vec3(0, 0, 1));
        m_projection = glm::perspective(glm::radians(60.0f), 640.0f / 360.0f, 1.0f, 4000.0f);
        renderer->set_view(m_view);
        renderer->set_projection(m_projection);
        MeshDraw draw;
        draw.mesh = quad;
        draw.texture = corners;
        draw.scale = glm::vec3(40.0f);
        draw.rotation = facing_rotation(camera, draw.position, upright);
        draw.material_flag_1 = 1;
        renderer->add_mesh_draw(draw);
        renderer->tick(0.0f);
        const auto pixels = scene_pixels();
        save(upright ? "kelvar_billboard_upright.png" : "kelvar_billboard.png", pixels, 640, 360);

        // Screen-space probes a quarter of the quad in from each corner.
        const glm::vec3 right = glm::normalize(glm::cross(-camera, glm::vec3(0, 0, 1)));
        const glm::vec3 up{0.0f, 0.0f, 1.0f};
        const Rgba top_left = scene_at(pixels, pixel_of(-right * 10.0f + up * 10.0f));
        const Rgba top_right = scene_at(pixels, pixel_of(right * 10.0f + up * 10.0f));
        const Rgba bottom_left = scene_at(pixels, pixel_of(-right * 10.0f - up * 10.0f));
        const Rgba bottom_right = scene_at(pixels, pixel_of(right * 10.0f - up * 10.0f));
        EXPECT_EQ(top_left.r, 255) << upright;
        EXPECT_EQ(top_left.g, 0) << upright;
        EXPECT_EQ(top_right.g, 255) << upright;
        EXPECT_EQ(top_right.r, 0) << upright;
        EXPECT_EQ(bottom_left.b, 255) << upright;
        EXPECT_EQ(bottom_left.r, 0) << upright;
        EXPECT_EQ(bottom_right.r, 255) << upright;
        EXPECT_EQ(bottom_right.g, 255) << upright;
    }
}

// Two faces on a Z plane seen from above: a 64 x 16 lit strip whose light rises
// along +X (samples 0, 60, 120, 180, 240 every 16 units) and an unlit strip.
TEST_F(RendererGl, MapFacesShowTheirTextureTimesTheirLightmapInPlace) {
    std::vector<std::uint8_t> lighting;
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 5; ++i) lighting.push_back(std::uint8_t(60 * i));
    }
    test::LogCapture log;
    ResourceHandle map;
    ASSERT_NO_FATAL_FAILURE(map = load_two_strips("strip.bsp", -1, lighting));
    ASSERT_EQ(renderer->m_map_polygon_textures.size(), 2u);
    EXPECT_EQ(renderer->m_map_textures.size(), 1u);
    // One lightmap of 5 x 2 samples in the atlas, inside its one-texel border;
    // the unlit face reads the one black texel beside it.
    EXPECT_NE(renderer->m_map_lightmap_atlas, 0u);
    EXPECT_EQ(renderer->m_map_polygon_lightmap_rects[0], glm::ivec4(1, 1, 5, 2));
    EXPECT_EQ(glm::ivec2(renderer->m_map_polygon_lightmap_rects[1].z, renderer->m_map_polygon_lightmap_rects[1].w),
              glm::ivec2(1, 1));
    EXPECT_EQ(renderer->m_map_polygon_vertex_counts[0], 6u);
    // Both faces share their texture: one buffer, one draw.
    ASSERT_EQ(renderer->m_map_draws.size(), 1u);
    EXPECT_EQ(renderer->m_map_draws[0].vertex_count, 12);

    renderer->begin_frame();
    look_down_wide({32, 24, 60}, {32, 24, 0});
    renderer->tick(0.0f);
    const auto pixels = scene_pixels();
    save("kelvar_map_strip.png", pixels, 640, 360);

    // Unlit face of a lit map: no light reached it, black (full bright is for
    // sky, liquids and maps without light). Lit face: texel * light * 2, the light
    // blended between the samples around the point. Dithered 5-bit output is
    // within one step (255 / 31) of the exact value.
    const float step = 255.0f / 31.0f + 0.5f;
    EXPECT_NEAR(scene_at(pixels, pixel_of({32.0f, 40.0f, 0.0f})).r, 0, step);
    const struct {
        float x;
        float light;
    } samples[] = {{8.0f, 30.0f}, {24.0f, 90.0f}, {32.0f, 120.0f}, {40.0f, 150.0f}};
    for (const auto& s : samples) {
        const float expected = 64.0f * s.light / 255.0f * 2.0f;
        EXPECT_NEAR(scene_at(pixels, pixel_of({s.x, 8.0f, 0.0f})).r, expected, step) << s.x;
    }
    for (const auto& line : log.lines()) EXPECT_NE(line.level, LOG_ERROR) << line.text;

    // A second map replaces every polygon of the first.
    renderer->load_bsp(map);
    EXPECT_EQ(renderer->m_map_polygon_textures.size(), 2u);
    EXPECT_EQ(renderer->m_map_textures.size(), 1u);
    EXPECT_EQ(renderer->m_map_vertex_count, 12u);
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The map program draws exactly the picture of a reference that works every
// value out per pixel (clamped lightmap fetches, light styles decoded per pixel).
// The map mixes what the shading has to get right: lightmaps with steep random
// gradients, several styles on one face (animated, switchable, sums past full
// brightness), a lit map's face without light, a sky face, fog.
TEST_F(RendererGl, MapShadingMatchesThePerPixelReferenceExactly) {
    test::WadWriter archive;
    archive.add_texture("wall", 4, 4, {10, 60, 110, 160, 210, 250, 30, 80, 130, 180, 230, 5, 55, 105, 155, 205});
    archive.write("test.wad");
    test::BspWriter w;
    const auto info = w.add_texinfo({1, 0, 0}, 3, {0, 1, 0}, -5, 0);
    auto sky_info = w.add_texinfo({1, 0, 0}, 0, {0, 1, 0}, 0, 0);
    w.texinfo[std::size_t(sky_info)].flags = 1;
    std::uint32_t seed = 2024;
    const auto random_bytes = [&](std::size_t count) {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < count; ++i) {
            seed = seed * 1664525u + 1013904223u;
            bytes.push_back(std::uint8_t(seed >> 24));
        }
        return bytes;
    };
    struct Face {
        glm::vec2 lo, hi;
        std::array<std::uint8_t, 4> styles;
        std::size_t samples;  // per style block; 0: no light
        bool sky;
    };
    // Sample grids, with s = x + 3 and t = y - 5: 8 x 7, 6 x 5, 6 x 4.
    const Face faces[] = {
        {{0, 0}, {96, 80}, {0, 255, 255, 255}, 56, false},
        {{100, 0}, {164, 48}, {0, 1, 4, 255}, 30, false},
        {{0, 90}, {64, 120}, {0, 12, 2, 32}, 24, false},
        {{100, 60}, {164, 120}, {0, 255, 255, 255}, 0, false},
        {{170, 0}, {230, 120}, {0, 255, 255, 255}, 0, true},
    };
    for (const Face& f : faces) {
        std::int32_t offset = -1;
        if (f.samples > 0) {
            w.lighting.resize((w.lighting.size() + 3) / 4 * 4);
            offset = std::int32_t(w.lighting.size());
            const std::size_t blocks = std::size_t(std::count_if(f.styles.begin(), f.styles.end(),
                                                                 [](std::uint8_t style) { return style != 255; }));
            const std::vector<std::uint8_t> light = random_bytes(f.samples * blocks);
            w.lighting.insert(w.lighting.end(), light.begin(), light.end());
        }
        const std::int32_t face = w.add_face(
            {{f.lo.x, f.lo.y, 0}, {f.lo.x, f.hi.y, 0}, {f.hi.x, f.hi.y, 0}, {f.hi.x, f.lo.y, 0}},
            f.sky ? sky_info : info, 2, offset);
        std::copy(f.styles.begin(), f.styles.end(), w.faces[std::size_t(face)].styles);
    }
    w.add_model(0, std::int32_t(std::size(faces)), {0, 0, 0}, {230, 120, 0});
    w.write("shading.bsp");

    test::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(open(1280, 720));
    const ResourceHandle map =
        resources.load((std::filesystem::current_path() / "shading.bsp").string(), ResourceType::Bsp);
    ASSERT_TRUE(map.is_valid());
    renderer->load_bsp(map);
    ASSERT_EQ(renderer->m_map_polygon_textures.size(), std::size(faces));
    // Faces of one light style and faces of several are drawn by separate programs: both are compared.
    const auto one_style_draws = std::count_if(renderer->m_map_draws.begin(), renderer->m_map_draws.end(),
                                               [](const MapDraw& draw) { return draw.one_light_style; });
    EXPECT_EQ(one_style_draws, 1);
    EXPECT_EQ(renderer->m_map_draws.size(), 2u);

    const std::filesystem::path reference = test::source_dir() / "Kelvar" / "tests" / "graphics" / "reference_shaders";
    const CompiledProgram per_pixel =
        compile_program({read_text(reference / "map_per_pixel.vert"), read_text(reference / "map_per_pixel.frag")});
    GLint linked = GL_FALSE;
    glGetProgramiv(per_pixel.program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    const ShaderProgram shipped = renderer->m_map_program_without_lights;
    const ShaderProgram shipped_one_style = renderer->m_map_program_one_style_without_lights;

    struct View {
        const char* what;
        glm::vec3 eye, target;
        float dt;       // light-style time advanced before the frame
        float fog;      // fog distance
    };
    const View views[] = {
        {"whole map from above", {115, 60, 150}, {115, 60, 0}, 0.0f, 1.0e7f},
        {"close to the styled faces, styles later", {110, 40, 25}, {120, 60, 0}, 0.35f, 1.0e7f},
        {"grazing, in fog", {-40, -30, 12}, {120, 80, 0}, 0.2f, 220.0f},
        {"close over the big face's gradients", {40, 30, 14}, {48, 40, 0}, 1.3f, 400.0f},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.what);
        renderer->set_fog(glm::vec3(0.3f, 0.5f, 0.7f), v.fog);
        std::vector<Rgba> pictures[2];
        for (int pass = 0; pass < 2; ++pass) {
            // Both programs see the same frame: the style time only moves before the first.
            renderer->m_map_program_without_lights.program = pass == 0 ? shipped.program : per_pixel.program;
            renderer->m_map_program_one_style_without_lights.program =
                pass == 0 ? shipped_one_style.program : per_pixel.program;
            renderer->begin_frame();
            look_down_wide(v.eye, v.target);
            renderer->tick(pass == 0 ? v.dt : 0.0f);
            pictures[pass] = scene_pixels();
        }
        renderer->m_map_program_without_lights = shipped;
        renderer->m_map_program_one_style_without_lights = shipped_one_style;
        std::set<std::uint32_t> colours;
        int differing = 0;
        for (std::size_t i = 0; i < pictures[0].size(); ++i) {
            const Rgba a = pictures[0][i], b = pictures[1][i];
            colours.insert(std::uint32_t(a.r) << 16 | std::uint32_t(a.g) << 8 | a.b);
            differing += a.r != b.r || a.g != b.g || a.b != b.b;
        }
        EXPECT_GT(colours.size(), 40u) << "the picture should show light gradients";
        EXPECT_EQ(differing, 0) << "pixels that differ from the per-pixel reference";
    }
    glDeleteProgram(per_pixel.program);
    for (const auto& line : log.lines()) EXPECT_NE(line.level, LOG_ERROR) << line.text;
}

// Sky and liquid faces (texture flag 1) have no lightmap even in a lit map and
// stay full bright, unlike other faces without one.
TEST_F(RendererGl, SkyAndLiquidFacesOfALitMapStayFullBright) {
    const std::vector<std::uint8_t> lighting(10, 60);
    ASSERT_NO_FATAL_FAILURE(load_two_strips("sky.bsp", -1, lighting, {0, 255, 255, 255}, {0, 255, 255, 255}, 1));
    EXPECT_EQ(renderer->m_map_polygon_lightmap_rects[1], glm::ivec4(0));
    renderer->begin_frame();
    look_down_wide({32, 24, 60}, {32, 24, 0});
    renderer->tick(0.0f);
    const auto pixels = scene_pixels();
    const float step = 255.0f / 31.0f + 0.5f;
    EXPECT_NEAR(scene_at(pixels, pixel_of({32.0f, 40.0f, 0.0f})).r, 64, step);
    EXPECT_NEAR(scene_at(pixels, pixel_of({32.0f, 8.0f, 0.0f})).r, 64.0f * 60.0f / 255.0f * 2.0f, step);
}

// Light styles: the first strip stores normal light (style 0) and the strobe of
// style 4 ("mamama...": normal, dark, normal every tenth of a second), the second
// strip a switchable light (style 32), which stays on. All blocks are 60.
TEST_F(RendererGl, AnimatedLightStylesChangeTheirBlocksOverTimeAndSwitchableStylesStayOn) {
    const std::vector<std::uint8_t> lighting(30, 60);
    ASSERT_NO_FATAL_FAILURE(load_two_strips("styles.bsp", 20, lighting, {0, 4, 255, 255}, {32, 255, 255, 255}));
    const float step = 255.0f / 31.0f + 0.5f;
    const float one_block = 64.0f * 60.0f / 255.0f * 2.0f;
    const struct {
        float dt;
        float first, second;
    } frames[] = {{0.0f, 2.0f * one_block, one_block}, {0.1f, one_block, one_block}, {0.1f, 2.0f * one_block, one_block}};
    for (const auto& frame : frames) {
        renderer->begin_frame();
        look_down_wide({32, 24, 60}, {32, 24, 0});
        renderer->tick(frame.dt);
        const auto pixels = scene_pixels();
        EXPECT_NEAR(scene_at(pixels, pixel_of({32.0f, 8.0f, 0.0f})).r, frame.first, step) << frame.dt;
        EXPECT_NEAR(scene_at(pixels, pixel_of({32.0f, 40.0f, 0.0f})).r, frame.second, step) << frame.dt;
    }
}

// Lightmaps share one atlas texture: a dark face and a bright face whose images
// lie side by side in it each show their own light all the way to their edges.
TEST_F(RendererGl, EachFaceReadsItsOwnLightmapFromTheSharedAtlas) {
    // 5 x 2 samples each: all 0 (dark) and all 255 (bright).
    std::vector<std::uint8_t> lighting(10, 0);
    lighting.resize(20, 255);
    ASSERT_NO_FATAL_FAILURE(load_two_strips("pair.bsp", 10, lighting));
    ASSERT_EQ(renderer->m_map_polygon_lightmap_rects.size(), 2u);
    const glm::ivec4 dark = renderer->m_map_polygon_lightmap_rects[0];
    const glm::ivec4 bright = renderer->m_map_polygon_lightmap_rects[1];
    // Same row of the atlas, only their borders between them.
    ASSERT_EQ(dark.y, bright.y);
    ASSERT_EQ(std::abs(dark.x - bright.x), 5 + 2);

    renderer->begin_frame();
    look_down_wide({32, 24, 60}, {32, 24, 0});
    renderer->tick(0.0f);
    const auto pixels = scene_pixels();
    save("kelvar_map_atlas_pair.png", pixels, 640, 360);

    const float step = 255.0f / 31.0f + 0.5f;
    for (float x = 0.5f; x < 64.0f; x += 1.0f) {
        for (float y : {1.0f, 8.0f, 15.0f}) {
            const Rgba d = scene_at(pixels, pixel_of({x, y, 0.0f}));
            EXPECT_NEAR(d.g, 0, step) << "dark face at x " << x << " y " << y;
            const Rgba b = scene_at(pixels, pixel_of({x, y + 32.0f, 0.0f}));
            EXPECT_NEAR(b.r, 128, step) << "bright face at x " << x << " y " << y;
        }
    }
}

// Three faces side by side seen from above, textured from slots 0, 1 and 2; the
// archive lacks slot 1's texture. Its face shows the checkerboard, and the faces
// of later slots keep their own textures.
TEST_F(RendererGl, AMissingMapTextureDrawsTheCheckerboardAndLaterTexturesStillDraw) {
    test::WadWriter archive;
    archive.add_texture("wall", 2, 2, {64, 64, 64, 64});     // ramp palette: (64, 191, 32)
    archive.add_texture("floor", 2, 2, {200, 200, 200, 200});  // (200, 55, 100)
    archive.write("test.wad");
    test::BspWriter w;
    w.textures.push_back(test::BspWriter::texture("absent", 64, 64));
    w.textures.push_back(test::BspWriter::texture("floor", 64, 64));
    for (std::uint32_t slot = 0; slot < 3; ++slot) {
        const auto info = w.add_texinfo({1, 0, 0}, 0, {0, 1, 0}, 0, slot);
        const float x = 80.0f * float(slot);
        w.add_face({{x, 0, 0}, {x, 64, 0}, {x + 64, 64, 0}, {x + 64, 0, 0}}, info, 2, -1);
    }
    w.add_model(0, 3, {0, 0, 0}, {224, 64, 0});
    w.write("gap.bsp");

    test::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(open(1280, 720));
    const ResourceHandle map = resources.load((std::filesystem::current_path() / "gap.bsp").string(), ResourceType::Bsp);
    ASSERT_TRUE(map.is_valid());
    EXPECT_EQ(log.count(LOG_ERROR, "wad texture absent could not be found"), 1);
    renderer->load_bsp(map);
    ASSERT_EQ(renderer->m_map_polygon_textures.size(), 3u);
    EXPECT_EQ(renderer->m_map_textures.size(), 2u);
    EXPECT_EQ(renderer->m_map_polygon_textures[1], renderer->texture_name(renderer->m_missing_texture.id));

    renderer->begin_frame();
    look_down_wide({112, 32, 100}, {112, 32, 0});
    renderer->tick(0.0f);
    const auto pixels = scene_pixels();
    save("kelvar_map_missing_texture.png", pixels, 640, 360);

    const float step = 255.0f / 31.0f + 0.5f;
    const Rgba wall = scene_at(pixels, pixel_of({32.0f, 32.0f, 0.0f}));
    EXPECT_NEAR(wall.g, 191, step);
    const Rgba floor = scene_at(pixels, pixel_of({192.0f, 32.0f, 0.0f}));
    EXPECT_NEAR(floor.r, 200, step);
    EXPECT_NEAR(floor.g, 55, step);
    EXPECT_NEAR(floor.b, 100, step);
    // Checker squares are 16 units wide here: probe the middle of each.
    int magenta = 0, black = 0;
    for (float x = 88.0f; x < 144.0f; x += 16.0f) {
        for (float y = 8.0f; y < 64.0f; y += 16.0f) {
            const Rgba p = scene_at(pixels, pixel_of({x, y, 0.0f}));
            magenta += p.r == 255 && p.g == 0 && p.b == 255;
            black += p.r == 0 && p.g == 0 && p.b == 0;
        }
    }
    EXPECT_EQ(magenta, 8);
    EXPECT_EQ(black, 8);
}

}  // namespace
}  // namespace kel
