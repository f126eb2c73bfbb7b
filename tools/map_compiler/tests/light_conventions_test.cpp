// The lighting keys public map sources rely on, on rooms built in code and compiled with
// qbsp and light: falloff kinds, spotlights, minimum light, angle scale, sunlight, dirt and styles.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "light_settings.h"
#include "min_light_file.h"
#include "support/mapc_test_support.h"

namespace mapc {
namespace {

using test::light_at;
using test::styles_at;

const Vec3 kUp{0, 0, 1};

// An axis-aligned brush in the classic format.
std::string box(Vec3 lo, Vec3 hi, const std::string& texture) {
    auto n = [](double v) { return std::to_string(static_cast<long>(v)); };
    const std::string t = " " + texture + " 0 0 0 1 1\n";
    return "{\n( " + n(lo.x) + " 0 0 ) ( " + n(lo.x) + " 1 0 ) ( " + n(lo.x) + " 0 1 )" + t +
           "( " + n(hi.x) + " 0 0 ) ( " + n(hi.x) + " 0 1 ) ( " + n(hi.x) + " 1 0 )" + t +
           "( 0 " + n(lo.y) + " 0 ) ( 0 " + n(lo.y) + " 1 ) ( 1 " + n(lo.y) + " 0 )" + t +
           "( 0 " + n(hi.y) + " 0 ) ( 1 " + n(hi.y) + " 0 ) ( 0 " + n(hi.y) + " 1 )" + t +
           "( 0 0 " + n(lo.z) + " ) ( 1 0 " + n(lo.z) + " ) ( 0 1 " + n(lo.z) + " )" + t +
           "( 0 0 " + n(hi.z) + " ) ( 0 1 " + n(hi.z) + " ) ( 1 0 " + n(hi.z) + " )" + t + "}\n";
}

// A closed room, inside 0..512 x 0..512 x 0..256, with keys for worldspawn and more entities.
// `ceiling` textures the roof over x < 256 (the rest is "ceiling").
std::string room(const std::string& world_keys, const std::string& entities,
                 const std::string& ceiling = "ceiling") {
    std::string text = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"fixture.wad\"\n" + world_keys;
    text += box({-16, -16, -16}, {528, 528, 0}, "floor");
    text += box({-16, -16, 256}, {256, 528, 272}, ceiling);
    text += box({256, -16, 256}, {528, 528, 272}, "ceiling");
    text += box({-16, -16, 0}, {0, 528, 256}, "wall");
    text += box({512, -16, 0}, {528, 528, 256}, "wall");
    text += box({0, -16, 0}, {512, 0, 256}, "wall");
    text += box({0, 512, 0}, {512, 528, 256}, "wall");
    text += "}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"256 256 32\"\n}\n" + entities;
    return text;
}

std::string light_entity(const std::string& origin, const std::string& keys) {
    return "{\n\"classname\" \"light\"\n\"origin\" \"" + origin + "\"\n" + keys + "}\n";
}

// A light 64 units above the floor sample right below it (samples sit a unit above the face).
TEST(LightConventions, FalloffKindsByDelayWithWaitAsDistanceScale) {
    struct Case {
        const char* keys;
        int expected;  // (light at distance 64) * 0.5
    } cases[] = {
        {"\"light\" \"200\"\n", 68},                                   // linear: 200 - 64
        {"\"light\" \"200\"\n\"wait\" \"2\"\n", 36},                   // 200 - 128
        {"\"light\" \"200\"\n\"delay\" \"0\"\n\"_falloff\" \"128\"\n", 50},  // 200 * (1 - 64 / 128)
        {"\"light\" \"100\"\n\"delay\" \"1\"\n", 100},                 // 100 * 128 / 64
        {"\"light\" \"50\"\n\"delay\" \"2\"\n", 100},                  // 50 * 128^2 / 64^2
        {"\"light\" \"200\"\n\"delay\" \"2\"\n\"wait\" \"2\"\n", 100}, // 200 * 128^2 / 128^2
        {"\"light\" \"100\"\n\"delay\" \"3\"\n", 50},                  // 100 at any distance
        {"\"light\" \"300\"\n\"delay\" \"5\"\n", 66},                  // 300 * 128^2 / 192^2
    };
    for (const Case& c : cases) {
        const BspData bsp = test::compile_and_light_text("falloff", room("", light_entity("256 256 65", c.keys)));
        EXPECT_EQ(light_at(bsp, {256, 256, 0}, kUp), c.expected) << c.keys;
    }
}

TEST(LightConventions, InverseSquareLightRightAtAFaceStaysFiniteAndBright) {
    const BspData bsp =
        test::compile_and_light_text("guard", room("", light_entity("256 256 1", "\"light\" \"1\"\n\"delay\" \"2\"\n")));
    EXPECT_EQ(light_at(bsp, {256, 256, 0}, kUp), 255);
}

TEST(LightConventions, AngleScaleWeighsTheAngleToTheSurface) {
    // Light 64 above the floor; the sample 64 to the side sees it at 45 degrees.
    struct Case {
        const char* world, *light;
        int expected;
    } cases[] = {
        {"", "", 42},                               // 100 * (0.5 + 0.5 * 0.707) * 0.5
        {"\"_anglescale\" \"0\"\n", "", 50},        // the angle does not matter
        {"\"_anglesense\" \"1\"\n", "", 35},        // pure cosine
        {"\"_anglescale\" \"0\"\n", "\"_anglescale\" \"1\"\n", 35},  // the light's own key wins
    };
    for (const Case& c : cases) {
        const std::string keys = std::string("\"light\" \"100\"\n\"delay\" \"3\"\n") + c.light;
        const BspData bsp = test::compile_and_light_text("angle", room(c.world, light_entity("256 256 65", keys)));
        EXPECT_EQ(light_at(bsp, {320, 256, 0}, kUp), c.expected) << c.world << c.light;
    }
}

TEST(LightConventions, SpotlightsLightOnlyTheirCone) {
    // A light 192 above the floor aimed straight down; floor samples 48 (14 degrees off the
    // axis) and 112 (30 degrees) to the side. No falloff: only the cone and the angle differ.
    const std::string target = "{\n\"classname\" \"info_null\"\n\"origin\" \"256 256 0\"\n\"targetname\" \"spot\"\n}\n";
    struct Case {
        const char* keys;
        bool near_lit, far_lit;
    } cases[] = {
        {"\"target\" \"spot\"\n", true, false},                 // default cone of 40 degrees
        {"\"mangle\" \"0 -90 0\"\n", true, false},             // aimed by angles instead
        {"\"target\" \"spot\"\n\"angle\" \"90\"\n", true, true},
        {"\"target\" \"spot\"\n\"_cone\" \"20\"\n", false, false},
        {"\"mangle\" \"0 90 0\"\n", false, false},             // aimed at the ceiling
    };
    for (const Case& c : cases) {
        const std::string keys = std::string("\"light\" \"200\"\n\"delay\" \"3\"\n") + c.keys;
        const BspData bsp =
            test::compile_and_light_text("spot", room("\"light\" \"2\"\n", light_entity("256 256 193", keys) + target));
        const int centre = light_at(bsp, {256, 256, 0}, kUp);
        const int near = light_at(bsp, {304, 256, 0}, kUp), far = light_at(bsp, {368, 256, 0}, kUp);
        if (c.near_lit || c.far_lit) {
            EXPECT_EQ(centre, 100) << c.keys;
        }
        EXPECT_EQ(near > 1, c.near_lit) << c.keys << " near: " << near;
        EXPECT_EQ(far > 1, c.far_lit) << c.keys << " far: " << far;
    }
}

TEST(LightConventions, SoftAngleFadesBetweenTheInnerAndOuterCone) {
    const std::string keys = "\"light\" \"200\"\n\"delay\" \"3\"\n\"mangle\" \"0 -90 0\"\n\"angle\" \"60\"\n"
                             "\"_softangle\" \"20\"\n";
    const BspData bsp = test::compile_and_light_text("soft", room("", light_entity("256 256 193", keys)));
    EXPECT_EQ(light_at(bsp, {256, 256, 0}, kUp), 100) << "inside the inner cone";
    const int fading = light_at(bsp, {304, 256, 0}, kUp);  // 14 degrees: between 10 and 30
    EXPECT_GT(fading, 5);
    EXPECT_LT(fading, 90);
}

TEST(LightConventions, MinimumLightOfTheWorldAndOfBrushEntitiesAtTheStandardScale) {
    // No lights at all: only minimum light. A minimum of 180 is stored as 90.
    const std::string block_180 = "{\n\"classname\" \"func_detail_wall\"\n\"_minlight\" \"180\"\n" +
                                  box({64, 64, 0}, {128, 128, 32}, "wall") + "}\n";
    const std::string group_100 = "{\n\"classname\" \"func_group\"\n\"minlight\" \"100\"\n" +
                                  box({192, 64, 0}, {256, 128, 32}, "wall") + "}\n";
    const std::string plain_detail = "{\n\"classname\" \"func_detail\"\n" + box({320, 64, 0}, {384, 128, 32}, "wall") + "}\n";
    const std::string door_50 = "{\n\"classname\" \"func_door\"\n\"_minlight\" \"50\"\n" +
                                box({64, 320, 0}, {128, 384, 32}, "door") + "}\n";
    for (const char* world : {"\"light\" \"180\"\n", "\"_minlight\" \"180\"\n"}) {
        const BspData bsp = test::compile_and_light_text("world_min", room(world, ""));
        EXPECT_EQ(light_at(bsp, {256, 256, 0}, kUp), 90) << world;
    }
    const BspData bsp = test::compile_and_light_text("entity_min", room("", block_180 + group_100 + plain_detail + door_50));
    EXPECT_EQ(light_at(bsp, {96, 96, 32}, kUp), 90) << "func_detail_wall merged into the world";
    EXPECT_EQ(light_at(bsp, {224, 96, 32}, kUp), 50) << "func_group's \"minlight\"";
    EXPECT_EQ(light_at(bsp, {352, 96, 32}, kUp), -1) << "a detail brush without minimum light stays black";
    EXPECT_EQ(light_at(bsp, {256, 256, 0}, kUp), -1) << "the unlit floor has no lightmap";
    // The door is a model of its own: every face of it gets 25.
    const auto& door = bsp.models.at(1);
    ASSERT_GT(door.face_count, 0);
    for (int f = door.first_face; f < door.first_face + door.face_count; ++f) {
        const auto& face = bsp.faces[static_cast<size_t>(f)];
        ASSERT_GE(face.light_offset, 0) << "door face " << f;
        EXPECT_EQ(bsp.lighting[static_cast<size_t>(face.light_offset)], 25) << "door face " << f;
    }
}

TEST(LightConventions, SunlightComesFromSkyFacesAlongItsDirection) {
    // Sky over x < 256, a solid roof over the rest; the sun shines straight down.
    const BspData bsp = test::compile_and_light_text(
        "sun", room("\"_sunlight\" \"200\"\n\"_sun_mangle\" \"0 -90 0\"\n\"light\" \"2\"\n", "", "sky1"),
        {{"sky1", 32, 32}});
    EXPECT_EQ(light_at(bsp, {128, 256, 0}, kUp), 100) << "under the sky";
    EXPECT_EQ(light_at(bsp, {384, 256, 0}, kUp), 1) << "under the roof only the minimum";
}

TEST(LightConventions, DirtDarkensSamplesNearWallsOnly) {
    // Light without falloff or angle term: every floor sample gets 100 * 0.5 unless dimmed.
    const std::string light = "\"light\" \"100\"\n\"delay\" \"3\"\n\"_anglescale\" \"0\"\n";
    struct Case {
        const char* world;
        const char* light;
        bool corner_darker;
    } cases[] = {
        {"", "", false},
        {"\"_dirt\" \"1\"\n", "", true},
        {"\"_dirt\" \"1\"\n", "\"_dirt\" \"-1\"\n", false},  // the light opts out
        {"", "\"_dirt\" \"1\"\n", true},                           // the light opts in
    };
    for (const Case& c : cases) {
        const BspData bsp = test::compile_and_light_text(
            "dirt", room(c.world, light_entity("256 256 200", light + c.light)));
        EXPECT_EQ(light_at(bsp, {256, 256, 0}, kUp), 50) << c.world << c.light << ": open floor";
        const int corner = light_at(bsp, {16, 16, 0}, kUp);
        if (c.corner_darker) {
            EXPECT_LT(corner, 40) << c.world << c.light;
            EXPECT_GT(corner, 0) << c.world << c.light;
        } else {
            EXPECT_EQ(corner, 50) << c.world << c.light;
        }
    }
}

TEST(LightConventions, StyledAndSwitchableLightsWriteTheirOwnBlocks) {
    // Lights of reach 100: the two on the left reach only the floor piece x < 240, the two on
    // the right only the piece beyond it.
    const std::string lights = light_entity("64 256 65", "\"light\" \"100\"\n") +
                               light_entity("96 256 65", "\"light\" \"100\"\n\"style\" \"5\"\n") +
                               light_entity("384 256 65", "\"light\" \"100\"\n\"targetname\" \"lamp\"\n") +
                               light_entity("384 128 65", "\"light\" \"100\"\n\"targetname\" \"other\"\n");
    const BspData bsp = test::compile_and_light_text("styles", room("", lights));
    // Left floor piece: normal light and style 5, one block each; (100 - 64) * 0.5 below each.
    EXPECT_EQ(styles_at(bsp, {64, 256, 0}, kUp), (std::vector<int>{0, 5, 255, 255}));
    EXPECT_EQ(light_at(bsp, {64, 256, 0}, kUp, 0), 18);
    EXPECT_EQ(light_at(bsp, {96, 256, 0}, kUp, 1), 18);
    // Right floor piece: only switchable lights reach it, one style per name from 32.
    EXPECT_EQ(styles_at(bsp, {384, 256, 0}, kUp), (std::vector<int>{32, 33, 255, 255}));
    EXPECT_EQ(light_at(bsp, {384, 256, 0}, kUp, 0), 18);
    EXPECT_EQ(light_at(bsp, {384, 128, 0}, kUp, 1), 18);
    // The switchable lights carry their styles in the entity text, for the game to switch them.
    EXPECT_NE(bsp.entities.find("\"targetname\" \"lamp\"\n\"style\" \"32\"\n"), std::string::npos) << bsp.entities;
    EXPECT_NE(bsp.entities.find("\"targetname\" \"other\"\n\"style\" \"33\"\n"), std::string::npos) << bsp.entities;
}

TEST(LightConventions, SwitchableLightsGetOneStyleFrom32PerName) {
    const struct {
        const char* keys;
        int style;
    } lights[] = {
        {"", 0},
        {"\"style\" \"5\"\n", 5},
        {"\"targetname\" \"a\"\n", 32},
        {"\"targetname\" \"b\"\n\"style\" \"0\"\n", 33},
        {"\"targetname\" \"a\"\n", 32},
        {"\"targetname\" \"c\"\n\"style\" \"7\"\n", 7},  // a style of its own stays
    };
    std::string text;
    for (const auto& l : lights) text += "{\n\"classname\" \"light\"\n\"origin\" \"0 0 0\"\n" + std::string(l.keys) + "}\n";
    LightSettings s;
    std::string error;
    ASSERT_TRUE(light_settings_from_entities(text, s, error)) << error;
    ASSERT_EQ(s.lights.size(), std::size(lights));
    for (size_t i = 0; i < s.lights.size(); ++i) EXPECT_EQ(s.lights[i].style, lights[i].style) << lights[i].keys;
}

TEST(LightConventions, MinimumLightSideFileSkipsDamagedLines) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mapc_minlight_file";
    std::filesystem::create_directories(dir);
    const std::string path = min_light_file_path((dir / "a.bsp").string());
    EXPECT_EQ(std::filesystem::path(path).filename(), "a.minlight");
    std::string error;
    ASSERT_TRUE(write_min_light_file(path, {0, 180, 0, 50.5}, error)) << error;
    std::vector<double> values;
    std::vector<std::string> warnings;
    read_min_light_file(path, 4, values, warnings);
    EXPECT_EQ(values, (std::vector<double>{0, 180, 0, 50.5}));
    EXPECT_TRUE(warnings.empty());

    std::ofstream(path) << "minlight 1\n1 90\n7 20\n2 x\n3 40 extra\n0 30\n";
    read_min_light_file(path, 4, values, warnings);
    EXPECT_EQ(values, (std::vector<double>{30, 90, 0, 0}));
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find(":3: texture info 7"), std::string::npos) << warnings[0];

    std::ofstream(path) << "something else\n1 90\n";
    read_min_light_file(path, 4, values, warnings);
    EXPECT_EQ(values, (std::vector<double>{0, 0, 0, 0}));

    ASSERT_TRUE(write_min_light_file(path, {0, 0}, error));
    EXPECT_FALSE(std::filesystem::exists(path)) << "a stale file goes when nothing has a minimum";
}

TEST(LightConventions, KeysThatCannotBeHonouredAreNamedInWarnings) {
    LightSettings s;
    std::string error;
    ASSERT_TRUE(light_settings_from_entities(
        "{\n\"classname\" \"worldspawn\"\n\"_dirtmode\" \"1\"\n}\n"
        "{\n\"classname\" \"light\"\n\"origin\" \"0 0 0\"\n\"target\" \"nowhere\"\n\"_color\" \"1 0 0\"\n}\n"
        "{\n\"classname\" \"light\"\n\"origin\" \"0 0 64\"\n\"delay\" \"4\"\n\"_color\" \"0 1 0\"\n}\n",
        s, error));
    ASSERT_EQ(s.lights.size(), 2u);
    EXPECT_FALSE(s.lights[0].spot) << "a spotlight without its target lights all around";
    EXPECT_EQ(s.lights[1].falloff, Falloff::Linear);
    const std::string all = [&] {
        std::string joined;
        for (const std::string& w : s.warnings) joined += w + "\n";
        return joined;
    }();
    EXPECT_EQ(s.warnings.size(), 4u) << all;
    for (const char* expected : {"target \"nowhere\"", "\"delay\" \"4\"", "\"_color\" (on 2 entities)", "\"_dirtmode\""})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << " in\n" << all;
}

}  // namespace
}  // namespace mapc
