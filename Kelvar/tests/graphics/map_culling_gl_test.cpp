// Culling must never change the picture: maps drawn from many places with
// culling on and off give the same pixels, while culling draws fewer faces.
// Culling beyond the fog is tested apart from the tree's culling: with it, most
// of a large map lies past the fog from any one place.
#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>

#include "kel/engine/map_compilation.h"
#include "kel/graphics/renderer.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"
#include "support/bsp_writer.h"
#include "support/gl_test_window.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace kel {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

struct View {
    glm::vec3 eye;
    float yaw_degrees;
    float pitch_degrees;
};

std::string box_brush(glm::vec3 lo, glm::vec3 hi, const char* texture) {
    std::ostringstream out;
    auto plane = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c) {
        out << "( " << a.x << " " << a.y << " " << a.z << " ) ( " << b.x << " " << b.y << " " << b.z << " ) ( "
            << c.x << " " << c.y << " " << c.z << " ) " << texture << " 0 0 0 1 1\n";
    };
    out << "{\n";
    plane({lo.x, 0, 0}, {lo.x, 1, 0}, {lo.x, 0, 1});
    plane({hi.x, 0, 0}, {hi.x, 0, 1}, {hi.x, 1, 0});
    plane({0, lo.y, 0}, {0, lo.y, 1}, {1, lo.y, 0});
    plane({0, hi.y, 0}, {1, hi.y, 0}, {0, hi.y, 1});
    plane({0, 0, lo.z}, {1, 0, lo.z}, {0, 1, lo.z});
    plane({0, 0, hi.z}, {0, 1, hi.z}, {1, 0, hi.z});
    out << "}\n";
    return out.str();
}

// Four rooms of 512 x 512 in a sealed hall (interior 0..1024 on X and Y, 0..192
// high), parted by two walls with doorways, and pillars of several textures.
std::string four_rooms_source() {
    std::string map = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"start.wad\"\n";
    map += box_brush({-16, -16, -16}, {1040, 1040, 0}, "floor_tile");
    map += box_brush({-16, -16, 192}, {1040, 1040, 208}, "ceil_panel");
    map += box_brush({-16, -16, 0}, {0, 1040, 192}, "wall_brick");
    map += box_brush({1024, -16, 0}, {1040, 1040, 192}, "wall_brick");
    map += box_brush({0, -16, 0}, {1024, 0, 192}, "wall_metal");
    map += box_brush({0, 1024, 0}, {1024, 1040, 192}, "wall_metal");
    // The wall at x 504..520 with a door at y 448..576; the wall at y 504..520
    // with doors at x 192..288 and 736..832.
    map += box_brush({504, 0, 0}, {520, 448, 192}, "tech_panel");
    map += box_brush({504, 576, 0}, {520, 1024, 192}, "tech_panel");
    map += box_brush({504, 448, 128}, {520, 576, 192}, "trim_hazard");
    map += box_brush({0, 504, 0}, {192, 520, 192}, "wall_brick");
    map += box_brush({288, 504, 0}, {504, 520, 192}, "wall_brick");
    map += box_brush({520, 504, 0}, {736, 520, 192}, "wall_brick");
    map += box_brush({832, 504, 0}, {1024, 520, 192}, "wall_brick");
    map += box_brush({192, 504, 128}, {288, 520, 192}, "trim_hazard");
    map += box_brush({736, 504, 128}, {832, 520, 192}, "trim_hazard");
    const char* textures[] = {"crate", "light_panel", "step_edge", "floor_grate"};
    int n = 0;
    for (float x : {128.0f, 320.0f, 704.0f, 896.0f}) {
        for (float y : {160.0f, 352.0f, 672.0f, 864.0f}) {
            const float height = 32.0f + float((n * 37) % 160);
            map += box_brush({x - 24, y - 24, 0}, {x + 24, y + 24, height}, textures[n++ % 4]);
        }
    }
    map += "}\n";
    map += "{\n\"classname\" \"light\"\n\"origin\" \"256 256 160\"\n\"light\" \"300\"\n}\n";
    map += "{\n\"classname\" \"light\"\n\"origin\" \"768 768 160\"\n\"light\" \"300\"\n}\n";
    map += "{\n\"classname\" \"info_player_start\"\n\"origin\" \"64 64 24\"\n}\n";
    return map;
}

std::vector<Vertex> cube(float half) {
    std::vector<Vertex> out;
    const glm::vec3 c[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                            {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
    for (const auto& q : quads) {
        for (int k : {0, 1, 2, 0, 2, 3}) {
            Vertex v;
            v.position = c[q[k]] * half;
            v.uv = {k == 1 || k == 2 ? 1.0f : 0.0f, k >= 2 ? 1.0f : 0.0f};
            out.push_back(v);
        }
    }
    return out;
}

class MapCullingGl : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::has_display()) GTEST_SKIP() << "no X display: window tests run under xvfb-run";
        m_game_dir.emplace("culling");
        test::install_simple_asset_loaders(resources);
    }
    void TearDown() override {
        renderer.reset();
        m_game_dir.reset();
    }

    void open_and_load(const std::filesystem::path& map_path) {
        renderer = std::make_unique<Renderer>(resources);
        ASSERT_TRUE(renderer->init(kWidth, kHeight));
        map = resources.load(map_path.string(), ResourceType::Bsp);
        ASSERT_TRUE(map.is_valid());
        renderer->load_bsp(map);
        ASSERT_TRUE(renderer->m_map_cull_tree.usable());
        m_cube = test::add_test_mesh(resources, "cull_cube", cube(12.0f));
        renderer->upload_mesh(m_cube);
        m_red = test::add_solid_texture(resources, "cull_red", 200, 40, 40);
        renderer->upload_texture(m_red);
    }

    // Compiles the four rooms with the map tools in `tools` and loads them.
    void compile_and_load_rooms(const std::filesystem::path& tools) {
        const std::filesystem::path start_wad = test::source_dir() / "Vorn" / "assets" / "maps" / "start.wad";
        std::filesystem::copy_file(start_wad, "assets/maps/start.wad", std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(start_wad, "start.wad");
        std::ofstream("rooms.map") << four_rooms_source();
        {
            test::LogCapture quiet;
            ASSERT_TRUE(compile_map((std::filesystem::current_path() / "rooms.map").string(), tools.string()));
        }
        ASSERT_NO_FATAL_FAILURE(open_and_load(std::filesystem::current_path() / "rooms.bsp"));
    }

    // The scene picture of one view, with the extras submitted as the game would.
    std::vector<test::Rgba> render(const View& view, bool cull, const std::vector<glm::vec3>& extras) {
        renderer->m_cull_map = cull;
        renderer->begin_frame();
        // Pixels no face covers stay this colour, which no map shows.
        const float cyan[4] = {0.0f, 1.0f, 1.0f, 1.0f};
        glClearNamedFramebufferfv(renderer->m_scene_framebuffer, GL_COLOR, 0, cyan);
        const float yaw = glm::radians(view.yaw_degrees), pitch = glm::radians(view.pitch_degrees);
        const glm::vec3 forward{std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), std::sin(pitch)};
        renderer->set_view(glm::lookAt(view.eye, view.eye + forward, glm::vec3(0, 0, 1)));
        renderer->set_projection(glm::perspective(1.3962634f, 16.0f / 9.0f, 0.1f, 5000.0f));
        for (std::size_t i = 0; i < extras.size(); ++i) {
            MeshDraw draw;
            draw.mesh = m_cube;
            draw.texture = m_red;
            draw.position = extras[i];
            renderer->add_mesh_draw(draw);
            GpuPointLight light;
            light.colour_range = glm::vec4(1.0f, 0.8f, 0.6f, 300.0f);
            light.position = extras[i] + glm::vec3(0, 0, 40);
            renderer->add_point_light(light, i % 2 == 0);
        }
        renderer->tick(0.0f);
        return test::read_pixels(renderer->m_scene_framebuffer, renderer->m_internal_width,
                                 renderer->m_internal_height);
    }

    struct Comparison {
        int views = 0, different = 0, fewer = 0;
        // Pixels that only a face seen through a crack between drawn faces
        // covers without culling (the map's own visibility rows rule that face out).
        int crack_pixels = 0;
        double culled_faces = 0, all_faces = 0;
        // Mesh draws and shadow maps skipped, culled and not.
        std::uint64_t culled_skips = 0, all_skips = 0;
        // Point lights the frame's pixels loop over, culled and not.
        std::uint64_t culled_lights = 0, all_lights = 0;
    };

    static bool is_background(const test::Rgba& p) { return p.r == 0 && p.g == 255 && p.b == 255; }

    // Isolated pixels that nothing covers in the culled picture (each of its
    // four neighbours covered) but a face covers in the full one.
    static bool only_crack_pixels(const std::vector<test::Rgba>& culled, const std::vector<test::Rgba>& all,
                                  int width, int height, int& cracks) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
                if (std::memcmp(&culled[i], &all[i], sizeof(test::Rgba)) == 0) continue;
                if (!is_background(culled[i]) || is_background(all[i])) return false;
                if (x == 0 || y == 0 || x + 1 == width || y + 1 == height) return false;
                for (const std::size_t n : {i - 1, i + 1, i - std::size_t(width), i + std::size_t(width)}) {
                    if (is_background(culled[n])) return false;
                }
                ++cracks;
            }
        }
        return true;
    }

    // Draws each view culled and not; counts views whose pictures differ, but
    // for cracks when `cracks_allowed`.
    Comparison compare(const std::vector<View>& views, const std::vector<glm::vec3>& extras, const char* tag,
                       bool cracks_allowed = false) {
        Comparison c;
        for (const View& view : views) {
            const auto culled = render(view, true, extras);
            const std::uint64_t culled_faces = renderer->m_map_faces_drawn;
            c.culled_skips += renderer->m_skipped_draws + renderer->m_skipped_shadow_maps;
            c.culled_lights += renderer->m_point_lights.size();
            const auto all = render(view, false, extras);
            const std::uint64_t all_faces = renderer->m_map_faces_drawn;
            c.all_skips += renderer->m_skipped_draws + renderer->m_skipped_shadow_maps;
            c.all_lights += renderer->m_point_lights.size();
            ++c.views;
            c.culled_faces += double(culled_faces);
            c.all_faces += double(all_faces);
            c.fewer += culled_faces < all_faces;
            EXPECT_LE(culled_faces, all_faces);
            if (std::memcmp(culled.data(), all.data(), culled.size() * sizeof(test::Rgba)) != 0 &&
                !(cracks_allowed && only_crack_pixels(culled, all, renderer->m_internal_width,
                                                      renderer->m_internal_height, c.crack_pixels))) {
                if (c.different++ == 0) {
                    test::write_png(std::filesystem::temp_directory_path() / (std::string(tag) + "_culled.png"),
                                    renderer->m_internal_width, renderer->m_internal_height, culled);
                    test::write_png(std::filesystem::temp_directory_path() / (std::string(tag) + "_all.png"),
                                    renderer->m_internal_width, renderer->m_internal_height, all);
                }
                ADD_FAILURE() << tag << ": the picture changes with culling at (" << view.eye.x << ", " << view.eye.y
                              << ", " << view.eye.z << ") yaw " << view.yaw_degrees << " pitch "
                              << view.pitch_degrees;
            }
        }
        std::printf("%s: %d views, %.1f faces drawn per view culled, %.1f without culling (%.1f%%); %d views "
                    "differ, %d crack pixels\n",
                    tag, c.views, c.culled_faces / c.views, c.all_faces / c.views,
                    100.0 * c.culled_faces / std::max(c.all_faces, 1.0), c.different, c.crack_pixels);
        return c;
    }

    ResourceManager resources;
    std::unique_ptr<Renderer> renderer;
    ResourceHandle map;
    ResourceHandle m_cube, m_red;

private:
    std::optional<test::ScratchGameDir> m_game_dir;
};

TEST_F(MapCullingGl, CompiledRoomsLookTheSameCulledFromEveryPlace) {
    const std::filesystem::path tools = test::source_dir() / "tools" / "map_compiler";
    if (!std::filesystem::exists(tools / "qbsp") || !std::filesystem::exists(tools / "light")) {
        GTEST_SKIP() << "map tools not built (targets qbsp and light)";
    }
    ASSERT_NO_FATAL_FAILURE(compile_and_load_rooms(tools));

    // Places in every room, in doorways, against walls, inside a wall and a
    // pillar (solid), and outside the hall; eight headings, level and tilted.
    std::vector<View> views;
    const glm::vec3 places[] = {{64, 64, 24},    {256, 256, 96},  {448, 448, 170}, {760, 200, 40},
                                {900, 900, 60},  {200, 800, 120}, {512, 512, 64},  {240, 512, 40},
                                {780, 512, 100}, {1, 1000, 2},    {512, 100, 90},  {128, 160, 20},
                                {-200, 500, 100}, {500, 500, 600}};
    for (const glm::vec3& place : places) {
        for (int heading = 0; heading < 8; ++heading) {
            views.push_back({place, 45.0f * float(heading), heading % 2 ? -25.0f : 10.0f});
        }
    }
    const std::vector<glm::vec3> extras = {{300, 300, 40}, {800, 200, 40}, {200, 800, 40}, {800, 800, 150}};
    renderer->m_cull_beyond_fog = false;
    const Comparison c = compare(views, extras, "rooms");
    EXPECT_EQ(c.different, 0);
    // Culling takes effect: most views draw fewer faces, and far fewer on the whole.
    EXPECT_GT(c.fewer, c.views / 2);
    EXPECT_LT(c.culled_faces, 0.7 * c.all_faces);
    // Meshes in other rooms and the shadow maps of lights there are skipped too.
    EXPECT_GT(c.culled_skips, 0u);
    EXPECT_EQ(c.all_skips, 0u);
    // Lights that reach no visible leaf leave the frame (the pictures above stay the same).
    EXPECT_EQ(c.all_lights, views.size() * extras.size());
    EXPECT_LT(c.culled_lights, c.all_lights);

    // Fog solid from 300 units on, in a colour between the 5-bit levels (so its
    // dither shows): faces, meshes and lights wholly beyond it go too, and the
    // pixels they covered, like those no face covers from outside the hall, get
    // the same fog colour.
    renderer->m_cull_beyond_fog = true;
    renderer->set_fog({0.37f, 0.52f, 0.11f}, 300.0f);
    const Comparison fog = compare(views, extras, "rooms_fog");
    EXPECT_EQ(fog.different, 0);
    EXPECT_LT(fog.culled_faces, 0.8 * c.culled_faces);
    EXPECT_LT(fog.culled_lights, c.culled_lights);
    // From outside the hall, looking away from it, nothing covers the picture:
    // the backdrop fills it with the dithered fog colour, not the clear colour.
    const auto outside = render({{-200, 500, 100}, 180.0f, 0.0f}, true, {});
    // Each channel on one of the two 5-bit levels around the fog's.
    const auto near_level = [](int value, float fog) { return std::abs(value - fog * 255.0f) < 255.0f / 31.0f; };
    std::size_t fog_pixels = 0;
    for (const test::Rgba& p : outside) fog_pixels += near_level(p.r, 0.37f) && near_level(p.g, 0.52f) && near_level(p.b, 0.11f);
    EXPECT_EQ(fog_pixels, outside.size());
}

// The lists kept while the camera stands still follow the fog: a nearer fog leaves faces out at
// once, a farther one brings them back.
TEST_F(MapCullingGl, KeptListsFollowAChangeOfFog) {
    const std::filesystem::path tools = test::source_dir() / "tools" / "map_compiler";
    if (!std::filesystem::exists(tools / "qbsp") || !std::filesystem::exists(tools / "light")) {
        GTEST_SKIP() << "map tools not built (targets qbsp and light)";
    }
    ASSERT_NO_FATAL_FAILURE(compile_and_load_rooms(tools));
    const View view{{64, 64, 96}, 45.0f, -10.0f};
    const auto faces_with_fog = [&](float distance) {
        renderer->set_fog(renderer->m_fog_colour, distance);
        render(view, true, {});
        return renderer->m_map_faces_drawn;
    };
    const std::uint64_t far = faces_with_fog(4000.0f);
    const std::uint64_t near = faces_with_fog(200.0f);
    EXPECT_LT(near, far);
    EXPECT_EQ(faces_with_fog(4000.0f), far);
}

// The public maps, from a hundred places each inside them (chosen by a fixed
// seed among points whose leaf is open), with a random heading and tilt.
class PublicMapCulling : public MapCullingGl, public ::testing::WithParamInterface<const char*> {};

TEST_P(PublicMapCulling, LooksTheSameCulledFromAHundredPlaces) {
    KEL_REQUIRE_REAL_DATA(real);
    std::filesystem::create_directories("maps");
    test::WadWriter start;
    std::ifstream palette(real / "palette.lmp", std::ios::binary);
    start.add_palette("palette", std::vector<std::uint8_t>(std::istreambuf_iterator<char>(palette), {}));
    start.write("assets/maps/start.wad");
    std::filesystem::copy_file(real / GetParam(), std::filesystem::path("maps") / GetParam());
    std::filesystem::copy_file(real / "prototype.wad", "maps/prototype_1_2.wad");
    for (const char* wad : {"lq_squid.wad", "sq_liquids.wad", "lq_health.wad"}) {
        std::filesystem::copy_file(real / wad, std::filesystem::path("maps") / wad);
    }
    test::LogCapture quiet;
    ASSERT_NO_FATAL_FAILURE(open_and_load(std::filesystem::current_path() / "maps" / GetParam()));

    const BspResource& bsp = *resources.get<BspResource>(map);
    const glm::vec3 lo(bsp.m_models[0].mins[0], bsp.m_models[0].mins[1], bsp.m_models[0].mins[2]);
    const glm::vec3 hi(bsp.m_models[0].maxs[0], bsp.m_models[0].maxs[1], bsp.m_models[0].maxs[2]);
    const MapCullTree& tree = renderer->m_map_cull_tree;
    std::mt19937 random(20261213u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<View> views;
    std::vector<glm::vec3> extras;
    while (views.size() < 100) {
        const glm::vec3 eye = lo + (hi - lo) * glm::vec3(unit(random), unit(random), unit(random));
        const std::int32_t leaf = find_leaf(tree, eye);
        if (leaf == 0 || tree.leaves[std::size_t(leaf)].contents == bsp::CONTENTS_SOLID) continue;
        views.push_back({eye, 360.0f * unit(random), -40.0f + 70.0f * unit(random)});
        if (extras.size() < 6) extras.push_back(eye);
    }
    // A map's visibility rows may rule out a leaf that shows through a crack
    // between two drawn faces (a T-junction), as in the engines the maps were
    // built for; those lone pixels are counted, anything else fails.
    renderer->m_cull_beyond_fog = false;
    const Comparison c = compare(views, extras, GetParam(), true);
    EXPECT_EQ(c.different, 0);
    EXPECT_LT(c.crack_pixels, c.views);
    EXPECT_GT(c.fewer, c.views / 2);

    // With culling beyond the fog too. The fog takes the background's colour, so
    // that a crack shows the same colour whether the backdrop or the clear fills it.
    renderer->m_cull_beyond_fog = true;
    renderer->set_fog({0.0f, 1.0f, 1.0f}, 500.0f);
    const Comparison fog = compare(views, extras, (std::string(GetParam()) + "_fog").c_str(), true);
    EXPECT_EQ(fog.different, 0);
    EXPECT_LT(fog.crack_pixels, fog.views);
    EXPECT_LT(fog.culled_faces, c.culled_faces);
}

INSTANTIATE_TEST_SUITE_P(Maps, PublicMapCulling, ::testing::Values("LQ_greenwood.bsp", "lq_fw1.bsp", "lqdm13_a3.bsp"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace kel
