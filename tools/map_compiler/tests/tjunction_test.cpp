// T-junction repair: the geometry rules (unit tests of fix_tjunctions) and a rendered room whose
// seams meet in T-junctions, drawn with the engine's renderer on a real GL context (Xvfb in CI):
// no pixel of the background shows through a seam of the map our qbsp compiled.
#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <optional>
#include <string>

#include "kel/graphics/renderer.h"
#include "kel/resources/resource_manager.h"
#include "map_compiler.h"
#include "support/bsp_writer.h"
#include "support/gl_test_window.h"
#include "support/mapc_test_support.h"
#include "support/test_paths.h"
#include "tjunction.h"

namespace mapc {
namespace {

// ---- geometry -------------------------------------------------------------------------------

TEST(TJunction, APointInsideAnEdgeIsAddedToThatEdgeInOrder) {
    // A square 0..64 and below it three neighbours whose corners lie on its bottom edge (y = 0).
    const std::vector<Vec3> points = {{0, 0, 0},   {0, 64, 0},   {64, 64, 0},  {64, 0, 0},  {40, 0, 0}, {16, 0, 0},
                                      {80, 0, 0},  {0, -32, 0},  {16, -32, 0}, {40, -32, 0}, {80, -32, 0}};
    const std::vector<std::vector<int>> polygons = {{0, 1, 2, 3}, {7, 0, 5, 8}, {8, 5, 4, 9}, {9, 4, 6, 10}};
    const auto fixed = fix_tjunctions(polygons, points);
    ASSERT_EQ(fixed.size(), 4u);
    ASSERT_EQ(fixed[0].size(), 1u);
    const std::vector<int>& poly = fixed[0][0];
    // The edge 3 -> 0 (64,0 to 0,0) gains 4 (40) and 5 (16) in that order; 6 stays out.
    EXPECT_EQ(poly.size(), 6u);
    std::vector<int> cyclic(poly.begin(), poly.end());
    const auto at3 = std::find(cyclic.begin(), cyclic.end(), 3) - cyclic.begin();
    ASSERT_LT(at3, 6);
    EXPECT_EQ(poly[static_cast<size_t>((at3 + 1) % 6)], 4);
    EXPECT_EQ(poly[static_cast<size_t>((at3 + 2) % 6)], 5);
    EXPECT_EQ(poly[static_cast<size_t>((at3 + 3) % 6)], 0);
    EXPECT_TRUE(fan_safe(poly, points));
}

TEST(TJunction, TheFanStartsWhereNoTriangleEdgeRunsAlongASplitEdge) {
    // One point inside each edge of a square: a fan from a corner would draw the diagonal
    // corner-to-corner along a split edge; a fan from a mid point does not.
    const std::vector<Vec3> points = {{0, 0, 0},  {0, 64, 0},  {64, 64, 0}, {64, 0, 0},
                                      {0, 32, 0}, {32, 64, 0}, {64, 32, 0}, {32, 0, 0}};
    EXPECT_FALSE(fan_safe({0, 4, 1, 5, 2, 6, 3, 7}, points));
    const auto fixed = fix_tjunctions({{0, 1, 2, 3}, {4, 5, 6, 7}}, points);
    ASSERT_EQ(fixed[0].size(), 1u);
    EXPECT_EQ(fixed[0][0].size(), 8u);
    EXPECT_TRUE(fan_safe(fixed[0][0], points));
}

TEST(TJunction, APolygonNoFanCanDrawIsCutIntoPiecesThatKeepEveryPoint) {
    // Two points inside every edge: no start vertex will do.
    std::vector<Vec3> points = {{0, 0, 0}, {0, 96, 0}, {96, 96, 0}, {96, 0, 0}};
    for (double t : {32.0, 64.0}) {
        points.push_back({0, t, 0});
        points.push_back({t, 96, 0});
        points.push_back({96, 96 - t, 0});
        points.push_back({96 - t, 0, 0});
    }
    std::vector<int> others;
    for (int i = 4; i < 12; ++i) others.push_back(i);
    const auto fixed = fix_tjunctions({{0, 1, 2, 3}, others}, points);
    ASSERT_GE(fixed[0].size(), 2u);
    double area = 0;
    std::vector<int> seen(points.size(), 0);
    for (const auto& piece : fixed[0]) {
        EXPECT_TRUE(fan_safe(piece, points));
        Winding w;
        for (int i : piece) {
            w.push_back(points[static_cast<size_t>(i)]);
            seen[static_cast<size_t>(i)] = 1;
        }
        area += winding_area(w);
    }
    EXPECT_NEAR(area, 96.0 * 96.0, 1e-6);
    for (size_t i = 0; i < points.size(); ++i) EXPECT_TRUE(seen[i]) << "point " << i << " was lost";
}

// ---- rendered seams -------------------------------------------------------------------------

std::string box(double x0, double y0, double z0, double x1, double y1, double z1, const char* tex) {
    return test::box_brush(x0, y0, z0, x1, y1, z1, tex);
}

// A closed room 0..512 x 0..512 x 0..192 whose floor, ceiling and three walls are single
// brushes, while the wall at x = 512 is a stack of small blocks of uneven sizes: every block's
// corner lies inside a long edge of the floor, the ceiling or a side wall.
std::string seam_room() {
    std::string text = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"fixture.wad\"\n";
    text += box(-16, -16, -16, 528, 528, 0, "floor");
    text += box(-16, -16, 192, 528, 528, 208, "ceiling");
    text += box(-16, -16, 0, 0, 528, 192, "wall");
    text += box(0, -16, 0, 512, 0, 192, "wall");
    text += box(0, 512, 0, 512, 528, 192, "wall");
    const double ys[] = {0, 24, 56, 72, 120, 168, 200, 232, 280, 312, 344, 376, 408, 440, 472, 496, 512};
    const double zs[] = {0, 40, 88, 136, 192};
    for (size_t i = 0; i + 1 < std::size(ys); ++i)
        for (size_t k = 0; k + 1 < std::size(zs); ++k)
            text += box(512, ys[i], zs[k], 528 + double((i + k) % 3) * 8, ys[i + 1], zs[k + 1],
                        (i + k) % 2 ? "wall" : "door");
    text += "}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"96 256 24\"\n}\n";
    return text;
}

class RenderedSeams : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kel::test::has_display()) GTEST_SKIP() << "no X display: window tests run under xvfb-run";
        m_game_dir.emplace("mapc_seams");
        kel::test::install_simple_asset_loaders(resources);
        std::filesystem::create_directories(m_game_dir->path() / "maps");
        test::write_wad(m_game_dir->path() / "maps" / "fixture.wad", test::fixture_textures());
    }
    void TearDown() override {
        renderer.reset();
        m_game_dir.reset();
    }

    // Compiles the room and writes it as maps/<name>.bsp.
    std::filesystem::path compile(const std::string& name, bool repair, CompileStats& stats) {
        CompileOptions options;
        options.repair_tjunctions = repair;
        BspData bsp;
        std::string error;
        const std::filesystem::path map = m_game_dir->path() / "maps" / (name + ".map");
        EXPECT_TRUE(compile_map_text(seam_room(), map.string(), bsp, stats, error, options)) << error;
        const std::filesystem::path out = m_game_dir->path() / "maps" / (name + ".bsp");
        EXPECT_TRUE(write_bsp(out.string(), bsp, error)) << error;
        return out;
    }

    // Background pixels (the scene cleared to cyan, left uncovered) over views of the block wall.
    size_t background_pixels(const std::filesystem::path& bsp, const std::string& picture) {
        if (!renderer) {
            renderer = std::make_unique<kel::Renderer>(resources);
            if (!renderer->init(1280, 720)) return 0;
            renderer->set_fog(glm::vec3(0.0f), 1.0e7f);
            renderer->m_cull_beyond_fog = false;  // uncovered pixels keep the clear colour
        }
        const kel::ResourceHandle map = resources.load(bsp.string(), kel::ResourceType::Bsp);
        EXPECT_TRUE(map.is_valid());
        if (!map.is_valid()) return 0;
        renderer->load_bsp(map);
        size_t count = 0;
        const int w = renderer->m_internal_width, h = renderer->m_internal_height;
        const struct {
            glm::vec3 eye;
            glm::vec3 target;
        } views[] = {
            {{64, 256, 96}, {512, 100, 0}},   {{64, 256, 96}, {512, 420, 0}},  {{64, 256, 96}, {512, 100, 192}},
            {{64, 256, 96}, {512, 420, 192}}, {{300, 40, 40}, {512, 300, 0}},  {{300, 470, 150}, {512, 200, 192}},
            {{200, 256, 20}, {512, 256, 96}}, {{420, 100, 100}, {512, 400, 96}},
            {{480, 30, 30}, {512, 480, 10}},  {{480, 480, 170}, {512, 30, 180}}, {{460, 256, 96}, {512, 60, 30}},
            {{460, 256, 96}, {512, 450, 160}}, {{20, 20, 180}, {512, 512, 0}},  {{20, 490, 10}, {512, 0, 192}},
            {{350, 256, 150}, {512, 256, 0}}, {{100, 400, 40}, {512, 200, 136}},
        };
        for (size_t v = 0; v < std::size(views); ++v) {
            renderer->begin_frame();
            const float cyan[4] = {0.0f, 1.0f, 1.0f, 1.0f};
            glClearNamedFramebufferfv(renderer->m_scene_framebuffer, GL_COLOR, 0, cyan);
            renderer->set_view(glm::lookAt(views[v].eye, views[v].target, glm::vec3(0, 0, 1)));
            renderer->set_projection(glm::perspective(glm::radians(90.0f), 16.0f / 9.0f, 1.0f, 4000.0f));
            renderer->tick(0.0f);
            const std::vector<kel::test::Rgba> pixels = kel::test::read_pixels(renderer->m_scene_framebuffer, w, h);
            size_t here = 0;
            for (const kel::test::Rgba& p : pixels) here += p.r == 0 && p.g == 255 && p.b == 255;
            if (here && v == 0) kel::test::write_png(std::filesystem::temp_directory_path() / picture, w, h, pixels);
            count += here;
            renderer->end_frame();
        }
        return count;
    }

    kel::ResourceManager resources;
    std::unique_ptr<kel::Renderer> renderer;

private:
    std::optional<kel::test::ScratchGameDir> m_game_dir;
};

TEST_F(RenderedSeams, NoBackgroundShowsThroughTheSeamsOfARepairedMap) {
    CompileStats without_stats, with_stats;
    const std::filesystem::path unrepaired = compile("unrepaired", false, without_stats);
    const std::filesystem::path repaired = compile("repaired", true, with_stats);
    EXPECT_EQ(without_stats.tjunction_points, 0u);
    EXPECT_GT(with_stats.tjunction_points, 20u);

    const size_t cracks_without = background_pixels(unrepaired, "mapc_seams_unrepaired.png");
    if (!renderer || !renderer->m_window) GTEST_SKIP() << "no window";
    // The fixture shows the fault: without the repair the seams crack.
    EXPECT_GT(cracks_without, 0u);
    const size_t cracks_with = background_pixels(repaired, "mapc_seams_repaired.png");
    std::printf("background pixels in 16 views: %zu without the repair, %zu with it\n", cracks_without, cracks_with);
    EXPECT_EQ(cracks_with, 0u) << "see " << (std::filesystem::temp_directory_path() / "mapc_seams_repaired.png").string();
}

}  // namespace
}  // namespace mapc
