// Runs qbsp and light on fixture maps and checks the lightmaps.
#include <gtest/gtest.h>

#include <filesystem>

#include "bsp_emitter.h"
#include "lighting.h"
#include "support/mapc_test_support.h"

namespace mapc {
namespace {

using test::light_at;

// Compiles the fixture into a .bsp, runs the light tool on that file in place, then reads it back.
// EXPECT rather than ASSERT lets a failed step still return a BspData, so the calling test goes on
// and reports its own failures too.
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

const Vec3 kUp{0, 0, 1};

TEST(Light, PillarCastsAShadow) {
    const BspData bsp = compile_and_light("pillar_room");
    EXPECT_GT(light_at(bsp, {96, 128, 0}, kUp), 150) << "right below the light";
    EXPECT_GT(light_at(bsp, {360, 16, 0}, kUp), 40) << "in view of the light";
    // The minimum 5 scaled by 0.5 gives 2.5. The test expects the stored byte to be 2, so the
    // fraction is dropped.
    EXPECT_EQ(light_at(bsp, {360, 128, 0}, kUp), 2) << "behind the pillar only the minimum (5, scaled by 0.5) remains";
}

// Two rooms share the fixture, but only one has a light. Every sample in the other room, on its
// floor and ceiling alike, must sit exactly at the worldspawn minimum.
TEST(Light, RoomWithoutLightStaysAtTheMinimum) {
    const BspData bsp = compile_and_light("two_rooms");
    EXPECT_EQ(light_at(bsp, {128, 128, 0}, kUp), 93) << "(250 - 64) * 0.5 right below the light";
    // The world's "light" 20 is a minimum at the standard scale: 20 * 0.5.
    for (Vec3 p : {Vec3{416, 128, 0}, Vec3{300, 10, 0}, Vec3{540, 250, 0}}) EXPECT_EQ(light_at(bsp, p, kUp), 10);
    EXPECT_EQ(light_at(bsp, {416, 128, 128}, -kUp), 10) << "ceiling of the dark room";
}

// The lighting lump must be laid out face by face in order, one byte per sample. Each face starts
// on a 4-byte boundary, and no grid is larger than 18 by 18. Style slot 0 is used and slot 1 is
// 255.
TEST(Light, EveryFaceGetsAGridWithinLimitsAndStyleZero) {
    const BspData bsp = compile_and_light("door");
    size_t expected_bytes = 0;
    for (size_t f = 0; f < bsp.faces.size(); ++f) {
        const auto& face = bsp.faces[f];
        const LightmapGrid g = lightmap_grid(bsp, f);
        EXPECT_LE(g.size[0], 18);
        EXPECT_LE(g.size[1], 18);
        // Rounds the running total up to a multiple of 4. For example, after a 5x3 face the total
        // is 15, and (15 + 3) / 4 * 4 = 16 is where the next face must start.
        expected_bytes = (expected_bytes + 3) / 4 * 4;
        EXPECT_EQ(face.light_offset, static_cast<std::int32_t>(expected_bytes)) << "face " << f;
        EXPECT_EQ(face.styles[0], 0);
        EXPECT_EQ(face.styles[1], 255);
        expected_bytes += static_cast<size_t>(g.size[0] * g.size[1]);
    }
    // The lump ends right after the last face's samples, with no padding after it.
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

// The worldspawn's _minlight sets min_light. A plain light with no "light" key gets 300, and the
// torch class counts as a light too. info_player_start adds nothing, so exactly two lights result,
// in entity order.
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
    // This entity text has a carriage return before a line break, and the test requires it to be
    // refused.
    EXPECT_FALSE(light_settings_from_entities("{\n\"classname\" \"worldspawn\"\r\n}\n", s, error));
}

}  // namespace
}  // namespace mapc
