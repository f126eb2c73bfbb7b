// Sky and liquid faces on a real GL context: a room of one sky ceiling over one
// liquid floor, pictures read back and compared.
#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "kel/graphics/renderer.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"
#include "support/bsp_writer.h"
#include "support/gl_test_window.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace kel {
namespace {

using test::Rgba;

// The sky's two layers are 16 x 16 each: the near one left, the far one right.
// In the ramp palette colour i has red i: near texels are red 200-249, far ones
// red 60-119; colour 0 (red 0) is the near layer's see-through colour.
constexpr int kLayer = 16;
constexpr int kLiquidSize = 16;
constexpr float kCeiling = 96.0f;
constexpr float kHalf = 512.0f;

enum class NearLayer { Opaque, Holed, SeeThrough };

std::vector<std::uint8_t> sky_texels(NearLayer near) {
    std::vector<std::uint8_t> texels(std::size_t(2 * kLayer * kLayer));
    for (int y = 0; y < kLayer; ++y) {
        for (int x = 0; x < kLayer; ++x) {
            const bool hole = near == NearLayer::SeeThrough || (near == NearLayer::Holed && (x + y) % 3 == 0);
            texels[std::size_t(y * 2 * kLayer + x)] = hole ? 0 : std::uint8_t(200 + (x * 7 + y * 3) % 50);
            texels[std::size_t(y * 2 * kLayer + kLayer + x)] = std::uint8_t(60 + (x * 5 + y * 11) % 60);
        }
    }
    return texels;
}

bool is_near_colour(const Rgba& p) { return p.r >= 190; }
bool is_far_colour(const Rgba& p) { return p.r >= 50 && p.r < 130; }

struct Room {
    NearLayer near = NearLayer::Holed;
    // A lit map whose sky and liquid faces carry a black lightmap and no special
    // flag (their names alone make them unlit); else a map without light.
    bool lit = false;
};

class MapSurfacesGl : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::has_display()) GTEST_SKIP() << "no X display: window tests run under xvfb-run";
        m_game_dir.emplace("surfaces");
        test::install_simple_asset_loaders(resources);
        renderer = std::make_unique<Renderer>(resources);
        ASSERT_TRUE(renderer->init(1280, 720));
        renderer->set_fog(glm::vec3(0.0f), 1.0e7f);  // no fog: colours stay exact
    }
    void TearDown() override {
        renderer.reset();
        m_game_dir.reset();
    }

    // A sky ceiling at z 96 over a liquid floor at z 0, both 1024 units square
    // around the origin, and a small ordinary face beside them.
    void load_room(const Room& room) {
        // Each room in files of its own: loaded maps and archives are kept by path.
        const std::string name = "room" + std::to_string(m_rooms++);
        test::WadWriter archive;
        archive.add_texture("wall", 2, 2, {64, 64, 64, 64});
        archive.add_texture("sky_test", 2 * kLayer, kLayer, sky_texels(room.near));
        std::vector<std::uint8_t> liquid;
        for (int y = 0; y < kLiquidSize; ++y) {
            for (int x = 0; x < kLiquidSize; ++x) liquid.push_back(std::uint8_t(20 + x * 12 + y * 2));
        }
        archive.add_texture("*lava_test", kLiquidSize, kLiquidSize, liquid);
        archive.write(name + ".wad");

        test::BspWriter w;
        w.entities = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"" + name + ".wad\"\n}\n";
        w.textures.push_back(test::BspWriter::texture("sky_test", 2 * kLayer, kLayer));
        w.textures.push_back(test::BspWriter::texture("*lava_test", kLiquidSize, kLiquidSize));
        const auto wall = w.add_texinfo({1, 0, 0}, 0, {0, 1, 0}, 0, 0);
        const auto sky = w.add_texinfo({1, 0, 0}, 0, {0, 1, 0}, 0, 1);
        const auto liquid_info = w.add_texinfo({1, 0, 0}, 0, {0, 1, 0}, 0, 2);
        const std::int32_t light = room.lit ? 0 : -1;
        if (room.lit) w.lighting.assign(8192, 0);
        // The wall strip looks up (corners clockwise from above), the ceiling down.
        w.add_face({{-kHalf, -kHalf - 64, 0}, {-kHalf, -kHalf - 48, 0}, {kHalf, -kHalf - 48, 0}, {kHalf, -kHalf - 64, 0}},
                   wall, 2, light);
        w.add_face({{-kHalf, -kHalf, kCeiling}, {kHalf, -kHalf, kCeiling}, {kHalf, kHalf, kCeiling}, {-kHalf, kHalf, kCeiling}},
                   sky, 2, light);
        w.add_face({{-kHalf, -kHalf, 0}, {-kHalf, kHalf, 0}, {kHalf, kHalf, 0}, {kHalf, -kHalf, 0}}, liquid_info, 2, light);
        w.add_model(0, 3, {-kHalf, -kHalf - 64, 0}, {kHalf, kHalf, kCeiling});
        w.write(name + ".bsp");
        map = resources.load((std::filesystem::current_path() / (name + ".bsp")).string(), ResourceType::Bsp);
        ASSERT_TRUE(map.is_valid());
        renderer->load_bsp(map);
    }

    // The scene picture from `eye` looking along yaw / pitch (degrees), after the
    // clock has moved on by `dt` seconds.
    std::vector<Rgba> picture(glm::vec3 eye, float yaw_degrees, float pitch_degrees, float dt = 0.0f) {
        renderer->begin_frame();
        const float yaw = glm::radians(yaw_degrees), pitch = glm::radians(pitch_degrees);
        const glm::vec3 forward{std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), std::sin(pitch)};
        renderer->set_view(glm::lookAt(eye, eye + forward, glm::vec3(0, 0, 1)));
        renderer->set_projection(glm::perspective(glm::radians(90.0f), 16.0f / 9.0f, 1.0f, 4000.0f));
        renderer->tick(dt);
        return test::read_pixels(renderer->m_scene_framebuffer, renderer->m_internal_width,
                                 renderer->m_internal_height);
    }

    static double share_differing(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < a.size(); ++i) differing += std::memcmp(&a[i], &b[i], sizeof(Rgba)) != 0;
        return double(differing) / double(std::max<std::size_t>(a.size(), 1));
    }

    void save(const std::string& name, const std::vector<Rgba>& pixels) const {
        test::write_png(std::filesystem::temp_directory_path() / name, renderer->m_internal_width,
                        renderer->m_internal_height, pixels);
    }

    ResourceManager resources;
    std::unique_ptr<Renderer> renderer;
    ResourceHandle map;

private:
    std::optional<test::ScratchGameDir> m_game_dir;
    int m_rooms = 0;
};

const glm::vec3 kEye{0, 0, 32};

TEST_F(MapSurfacesGl, SkyAndLiquidFacesAreDrawnByTheirOwnProgramsAfterTheLitFaces) {
    ASSERT_NO_FATAL_FAILURE(load_room({}));
    ASSERT_EQ(renderer->m_map_draws.size(), 3u);
    EXPECT_EQ(renderer->m_map_draws[0].surface, MapSurface::Lit);
    EXPECT_EQ(renderer->m_map_draws[1].surface, MapSurface::Liquid);
    EXPECT_EQ(renderer->m_map_draws[2].surface, MapSurface::Sky);
}

TEST_F(MapSurfacesGl, TheSkyIsSeenAtInfinityAndScrollsWithTime) {
    ASSERT_NO_FATAL_FAILURE(load_room({}));
    const auto up = picture(kEye, 30.0f, 70.0f);
    save("kelvar_sky_up.png", up);
    // Steps sideways (and up and down) leave the sky where it was: only the
    // direction through a pixel counts. Rounding may move a texel edge by a pixel.
    for (const glm::vec3 step : {glm::vec3(37, -23, 0), glm::vec3(-150, 90, 0), glm::vec3(5, 5, -20)}) {
        EXPECT_LT(share_differing(up, picture(kEye + step, 30.0f, 70.0f)), 0.002) << step.x << " " << step.y;
    }
    // Turning the view, or time passing, moves it.
    EXPECT_GT(share_differing(up, picture(kEye, 40.0f, 70.0f)), 0.5);
    EXPECT_GT(share_differing(up, picture(kEye, 30.0f, 60.0f)), 0.5);
    const auto later = picture(kEye, 30.0f, 70.0f, 1.5f);
    EXPECT_GT(share_differing(up, later), 0.5);
    // The clock alone decides: the same moment draws the same sky.
    EXPECT_EQ(share_differing(later, picture(kEye, 30.0f, 70.0f)), 0.0);
}

TEST_F(MapSurfacesGl, TheNearLayersSeeThroughTexelsShowTheFarLayer) {
    const struct {
        NearLayer near;
        bool near_shown, far_shown;
    } cases[] = {
        {NearLayer::Opaque, true, false},
        {NearLayer::Holed, true, true},
        {NearLayer::SeeThrough, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.near));
        ASSERT_NO_FATAL_FAILURE(load_room({c.near, false}));
        int near = 0, far = 0, other = 0;
        for (const Rgba& p : picture(kEye, 30.0f, 70.0f)) {
            near += is_near_colour(p);
            far += is_far_colour(p);
            other += !is_near_colour(p) && !is_far_colour(p);
        }
        EXPECT_EQ(near > 0, c.near_shown) << near;
        EXPECT_EQ(far > 0, c.far_shown) << far;
        // Never the see-through colour itself, nor anything but the two layers.
        EXPECT_EQ(other, 0);
    }
}

TEST_F(MapSurfacesGl, LiquidsWarpWithTime) {
    ASSERT_NO_FATAL_FAILURE(load_room({}));
    const auto now = picture(kEye, 30.0f, -70.0f);
    save("kelvar_liquid.png", now);
    const auto later = picture(kEye, 30.0f, -70.0f, 0.5f);
    EXPECT_GT(share_differing(now, later), 0.3);
    EXPECT_EQ(share_differing(later, picture(kEye, 30.0f, -70.0f)), 0.0);
    // The warp moves texels around without inventing colours: each pixel shows one
    // of the texture's (red 20 to 230, 5-bit dithered).
    for (const Rgba& p : later) EXPECT_GE(p.r, 12);
}

// Fog covers sky and liquids by their distance, as it does every other face: in
// a fog thinner than the room, both fade to its colour; in a deeper one, part way.
TEST_F(MapSurfacesGl, SkyAndLiquidsFadeIntoTheFog) {
    ASSERT_NO_FATAL_FAILURE(load_room({}));
    const glm::vec3 eye{0, 0, 48};  // 48 units from both the ceiling and the floor
    const float step = 255.0f / 31.0f + 0.5f;
    for (const float pitch : {70.0f, -70.0f}) {
        SCOPED_TRACE(pitch);
        renderer->set_fog(glm::vec3(0.2f, 0.4f, 0.6f), 40.0f);
        for (const Rgba& p : picture(eye, 30.0f, pitch)) {
            ASSERT_NEAR(p.r, 51, step);
            ASSERT_NEAR(p.g, 102, step);
            ASSERT_NEAR(p.b, 153, step);
        }
        renderer->set_fog(glm::vec3(0.2f, 0.4f, 0.6f), 400.0f);
        const auto some_fog = picture(eye, 30.0f, pitch);
        renderer->set_fog(glm::vec3(0.0f), 1.0e7f);
        EXPECT_GT(share_differing(some_fog, picture(eye, 30.0f, pitch)), 0.5);
    }
}

TEST_F(MapSurfacesGl, SkyAndLiquidsAreNoDarkerInALitMapThanInAnUnlitOne) {
    struct Pictures {
        std::vector<Rgba> sky, liquid;
    };
    auto take = [&](bool lit) {
        Pictures p;
        load_room({NearLayer::Holed, lit});
        p.sky = picture(kEye, 30.0f, 70.0f);
        p.liquid = picture(kEye, 30.0f, -70.0f);
        return p;
    };
    test::LogCapture quiet;
    const Pictures unlit = take(false);
    const Pictures lit = take(true);
    ASSERT_FALSE(HasFailure());
    save("kelvar_lit_liquid.png", lit.liquid);
    EXPECT_EQ(share_differing(unlit.sky, lit.sky), 0.0);
    EXPECT_EQ(share_differing(unlit.liquid, lit.liquid), 0.0);
}

// Public maps: their sky and liquid textures (any case) are drawn as such, and
// no face of theirs is left among the lit ones.
struct PublicMapSurfaces {
    const char* map;
    bool sky, liquid;
};

class PublicMapSurfacesGl : public MapSurfacesGl, public ::testing::WithParamInterface<PublicMapSurfaces> {};

TEST_P(PublicMapSurfacesGl, SkyAndLiquidFacesGetTheirOwnDraws) {
    KEL_REQUIRE_REAL_DATA(real);
    const PublicMapSurfaces& c = GetParam();
    std::filesystem::create_directories("maps");
    std::filesystem::copy_file(real / c.map, std::filesystem::path("maps") / c.map);
    for (const char* wad : {"lq_squid.wad", "sq_liquids.wad", "lq_health.wad"}) {
        std::filesystem::copy_file(real / wad, std::filesystem::path("maps") / wad);
    }
    std::filesystem::copy_file(real / "prototype.wad", "maps/prototype_1_2.wad");
    test::LogCapture quiet;
    map = resources.load((std::filesystem::current_path() / "maps" / c.map).string(), ResourceType::Bsp);
    ASSERT_TRUE(map.is_valid());
    renderer->load_bsp(map);

    int sky = 0, liquid = 0;
    MapSurface previous = MapSurface::Lit;
    for (const MapDraw& draw : renderer->m_map_draws) {
        sky += draw.surface == MapSurface::Sky;
        liquid += draw.surface == MapSurface::Liquid;
        EXPECT_GE(draw.surface, previous) << "lit faces first, then liquids, the sky last";
        previous = draw.surface;
    }
    EXPECT_EQ(sky > 0, c.sky);
    EXPECT_EQ(liquid > 0, c.liquid);
    // Every world face of a sky or liquid texture is in a draw of its kind.
    const BspResource& bsp = *resources.get<BspResource>(map);
    const bsp::Model& world = bsp.m_models[0];
    for (std::int32_t face = world.first_face; face < world.first_face + world.face_count; ++face) {
        const MapFaceRange& range = renderer->m_map_face_ranges[std::size_t(face)];
        if (range.draw < 0) continue;
        const std::uint32_t slot = bsp.m_texture_info[bsp.m_faces[face].texinfo].texture;
        EXPECT_EQ(renderer->m_map_draws[std::size_t(range.draw)].surface, map_surface_of(bsp.texture_name(slot)))
            << "face " << face << " " << bsp.texture_name(slot);
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, PublicMapSurfacesGl,
                         ::testing::Values(PublicMapSurfaces{"lq_fw1.bsp", true, true},
                                           PublicMapSurfaces{"lqdm13_a3.bsp", true, true},
                                           PublicMapSurfaces{"LQ_greenwood.bsp", false, true}),
                         [](const ::testing::TestParamInfo<PublicMapSurfaces>& param) {
                             std::string name = param.param.map;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace kel
