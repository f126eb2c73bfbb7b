// Runs qbsp and light on fixture maps and checks the lightmaps.
#include <gtest/gtest.h>

#include <filesystem>

#include "bsp_emitter.h"
#include "lighting.h"
#include "support/mapc_test_support.h"

namespace mapc {
namespace {

using test::face_normal;
using test::face_polygon;

BspData compile_and_light(const std::string& name) {
    std::filesystem::path bsp_path;
    test::compile_fixture(name, &bsp_path);
    std::string output;
    EXPECT_EQ(test::run_tool({MAPC_LIGHT_PATH, bsp_path.string()}, output), 0) << output;
    BspData bsp;
    std::string error;
    EXPECT_TRUE(read_bsp(bsp_path.string(), bsp, error)) << error;
    return bsp;
}

bool polygon_contains(const Winding& w, Vec3 n, Vec3 p) {
    for (size_t i = 0; i < w.size(); ++i) {
        const Vec3 edge = w[(i + 1) % w.size()] - w[i];
        if (dot(cross(edge, p - w[i]), n) > 0.01) return false;
    }
    return true;
}

// The lightmap sample nearest to a point on a world face facing along `normal`.
int light_at(const BspData& bsp, Vec3 p, Vec3 normal) {
    for (size_t f = 0; f < static_cast<size_t>(bsp.models[0].face_count); ++f) {
        const Vec3 n = face_normal(bsp, f);
        if (dot(n, normal) < 0.99) continue;
        const Winding w = face_polygon(bsp, f);
        if (std::abs(dot(p - w[0], n)) > 0.01 || !polygon_contains(w, n, p)) continue;
        if (bsp.faces[f].light_offset < 0) return -1;
        const LightmapGrid g = lightmap_grid(bsp, f);
        const auto& ti = bsp.texinfo[bsp.faces[f].texinfo];
        const double s = p.x * ti.s[0] + p.y * ti.s[1] + p.z * ti.s[2] + ti.s_offset;
        const double t = p.x * ti.t[0] + p.y * ti.t[1] + p.z * ti.t[2] + ti.t_offset;
        const int i = static_cast<int>(std::lround((s - g.mins[0]) / 16));
        const int j = static_cast<int>(std::lround((t - g.mins[1]) / 16));
        return bsp.lighting[static_cast<size_t>(bsp.faces[f].light_offset + j * g.size[0] + i)];
    }
    ADD_FAILURE() << "no face at " << p.x << " " << p.y << " " << p.z;
    return -1;
}

const Vec3 kUp{0, 0, 1};

TEST(Light, PillarCastsAShadow) {
    const BspData bsp = compile_and_light("pillar_room");
    EXPECT_GT(light_at(bsp, {96, 128, 0}, kUp), 150) << "right below the light";
    EXPECT_GT(light_at(bsp, {360, 16, 0}, kUp), 40) << "in view of the light";
    EXPECT_EQ(light_at(bsp, {360, 128, 0}, kUp), 5) << "behind the pillar only the minimum remains";
}

TEST(Light, RoomWithoutLightStaysAtTheMinimum) {
    const BspData bsp = compile_and_light("two_rooms");
    EXPECT_EQ(light_at(bsp, {128, 128, 0}, kUp), 93) << "(250 - 64) * 0.5 right below the light";
    for (Vec3 p : {Vec3{416, 128, 0}, Vec3{300, 10, 0}, Vec3{540, 250, 0}}) EXPECT_EQ(light_at(bsp, p, kUp), 20);
    EXPECT_EQ(light_at(bsp, {416, 128, 128}, -kUp), 20) << "ceiling of the dark room";
}

TEST(Light, EveryFaceGetsAGridWithinLimitsAndStyleZero) {
    const BspData bsp = compile_and_light("door");
    size_t expected_bytes = 0;
    for (size_t f = 0; f < bsp.faces.size(); ++f) {
        const auto& face = bsp.faces[f];
        const LightmapGrid g = lightmap_grid(bsp, f);
        EXPECT_LE(g.size[0], 18);
        EXPECT_LE(g.size[1], 18);
        expected_bytes = (expected_bytes + 3) / 4 * 4;
        EXPECT_EQ(face.light_offset, static_cast<std::int32_t>(expected_bytes)) << "face " << f;
        EXPECT_EQ(face.styles[0], 0);
        EXPECT_EQ(face.styles[1], 255);
        expected_bytes += static_cast<size_t>(g.size[0] * g.size[1]);
    }
    EXPECT_EQ(bsp.lighting.size(), expected_bytes);
    // The door model's faces are lit too, by the default 300 light.
    const auto& door = bsp.models[1];
    int brightest = 0;
    for (int f = door.first_face; f < door.first_face + door.face_count; ++f) {
        const LightmapGrid g = lightmap_grid(bsp, static_cast<size_t>(f));
        for (int i = 0; i < g.size[0] * g.size[1]; ++i)
            brightest = std::max<int>(brightest, bsp.lighting[static_cast<size_t>(bsp.faces[static_cast<size_t>(f)].light_offset + i)]);
    }
    EXPECT_GT(brightest, 40);
}

TEST(Light, SettingsComeFromLightEntitiesAndWorldspawn) {
    const std::string text =
        "{\n\"classname\" \"worldspawn\"\n\"_minlight\" \"12\"\n}\n"
        "{\n\"classname\" \"light\"\n\"origin\" \"1 2 3\"\n}\n"
        "{\n\"classname\" \"light_torch_small_walltorch\"\n\"origin\" \"-8 0 16.5\"\n\"light\" \"200\"\n\"wait\" \"2\"\n}\n"
        "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 0\"\n}\n";
    LightSettings s;
    std::string error;
    ASSERT_TRUE(light_settings_from_entities(text, s, error)) << error;
    EXPECT_EQ(s.min_light, 12);
    ASSERT_EQ(s.lights.size(), 2u);
    EXPECT_EQ(s.lights[0].value, 300);
    EXPECT_EQ(s.lights[1].value, 200);
    EXPECT_EQ(s.lights[1].wait, 2);
    EXPECT_EQ(s.lights[1].origin.z, 16.5);
    EXPECT_FALSE(light_settings_from_entities("{\n\"classname\" \"worldspawn\"\r\n}\n", s, error));
}

}  // namespace
}  // namespace mapc
