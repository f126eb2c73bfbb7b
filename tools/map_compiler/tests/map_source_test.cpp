// Parsing of map sources as editors write them.
#include <gtest/gtest.h>

#include "map_source.h"
#include "texture_projection.h"

namespace mapc {
namespace {

// One brush has a Valve-format side ([axis shift] pairs, then rotation and scales) and a classic
// side (shifts, rotation, scales, plus three extra numbers). "//" comment lines and CRLF line ends
// must be accepted throughout.
TEST(MapSource, ReadsBothFormatsWithEditorQuirks) {
    const std::string text =
        "// Game: Quake\r\n// Format: Valve\r\n// entity 0\r\n{\r\n\"classname\" \"worldspawn\"\r\n"
        "\"wad\" \"D:/a.wad;D:/b.wad\"\r\n// brush 0\r\n{\r\n"
        "( -0 2.22045e-16 -448.10000000000002 ) ( 1 0 0 ) ( 0 1 0 ) +0_hp25_side [ 0 -1 0 4 ] [ 0 0 -1 -17 ] 0 1 1\r\n"
        "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) {grate 16 -8 90 0.5 2 0 0 0\r\n"
        "}\r\n}\r\n{\r\n\"classname\" \"light\"\r\n\"origin\" \"0 0 0\"\r\n}\r\n";
    MapSource map;
    std::string error;
    ASSERT_TRUE(parse_map_source(text, "t.map", map, error)) << error;
    ASSERT_EQ(map.entities.size(), 2u);
    const MapEntity& world = map.entities[0];
    EXPECT_EQ(world.value("wad"), "D:/a.wad;D:/b.wad");
    ASSERT_EQ(world.brushes.size(), 1u);
    const auto& sides = world.brushes[0].sides;
    ASSERT_EQ(sides.size(), 2u);
    // Numbers in exponent form, "-0", and long fractions must be read to the exact double.
    EXPECT_EQ(sides[0].points[0].y, 2.22045e-16);
    EXPECT_EQ(sides[0].points[0].z, -448.10000000000002);
    EXPECT_TRUE(sides[0].projection.valve);
    // A texture name that begins with '+' or '{' is read as part of the name, not as syntax.
    EXPECT_EQ(sides[0].texture, "+0_hp25_side");
    EXPECT_EQ(sides[0].projection.shift[1], -17);
    EXPECT_EQ(sides[0].line, 9);
    EXPECT_FALSE(sides[1].projection.valve);
    EXPECT_EQ(sides[1].texture, "{grate");
    EXPECT_EQ(sides[1].projection.shift[0], 16);
    EXPECT_EQ(sides[1].projection.rotation, 90);
    EXPECT_EQ(sides[1].projection.scale[1], 2);
    EXPECT_EQ(map.entities[1].classname(), "light");
    EXPECT_TRUE(map.entities[1].brushes.empty());
}

// Each message must contain "file:line: text". The check uses find, so other text may surround it.
// A map with no entities names only the file.
TEST(MapSource, ErrorsNameFileAndLine) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 x 0 ) t 0 0 0 1 1\n}\n}\n", "t.map:4: expected a number"},
        {"{\n\"classname\" \"worldspawn\n}\n", "t.map:2: line break inside a quoted string"},
        {"{\n\"classname\"\n}\n", "t.map:3: key \"classname\" has no value"},
        {"{\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 )\n", "t.map:4: unexpected end of file"},
        {"{\n}\n}\n", "t.map:3: expected '{'"},
        {"// nothing\n", "t.map: no entities"},
    };
    for (const auto& c : cases) {
        MapSource map;
        std::string error;
        EXPECT_FALSE(parse_map_source(c.text, "t.map", map, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// Each case starts from the classic axis pair chosen by the normal, rotated by rotation degrees
// and divided by each scale. For example, normal -y with scales 2 and 0.5 gives s = (1,0,0)/2 and
// t = (0,0,-1)/0.5. The 90-degree floor case turns (1,0,0) into (0,1,0) and (0,-1,0) into (1,0,0).
TEST(TextureProjection, ClassicAxesRotationScaleAndValveAxes) {
    struct Case {
        Vec3 normal;
        double rotation, scale_u, scale_v;
        Vec3 s, t;
    };
    const Case cases[] = {
        {{0, 0, 1}, 0, 1, 1, {1, 0, 0}, {0, -1, 0}},
        {{0, 0, -1}, 0, 1, 1, {1, 0, 0}, {0, -1, 0}},
        {{1, 0, 0}, 0, 1, 1, {0, 1, 0}, {0, 0, -1}},
        {{0, -1, 0}, 0, 2, 0.5, {0.5, 0, 0}, {0, 0, -2}},
        {{0, 0, 1}, 90, 1, 1, {0, 1, 0}, {1, 0, 0}},
        {{0, 0, 1}, 180, 0, 1, {-1, 0, 0}, {0, 1, 0}},          // scale 0 counts as 1
        {{0.7071, 0, 0.7071}, 0, 1, 1, {1, 0, 0}, {0, -1, 0}},   // a tie keeps the floor axes
    };
    for (const Case& c : cases) {
        TextureProjection tp;
        // These shifts must come out unchanged as the offsets in every case, whatever the rotation
        // or scale.
        tp.shift[0] = 3;
        tp.shift[1] = -5;
        tp.rotation = c.rotation;
        tp.scale[0] = c.scale_u;
        tp.scale[1] = c.scale_v;
        const TexVecs v = texture_vectors(tp, c.normal);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(v.s[i], c.s[i], 1e-9) << "rotation " << c.rotation << " normal " << c.normal.x;
            EXPECT_NEAR(v.t[i], c.t[i], 1e-9) << "rotation " << c.rotation << " normal " << c.normal.x;
        }
        EXPECT_EQ(v.s_offset, 3);
        EXPECT_EQ(v.t_offset, -5);
    }
    // Valve axes are used as given and divided by the scales: (0,1,0) / 0.5 gives s.y = 2, and
    // (0,0,-1) / 2 gives t.z = -0.5.
    TextureProjection valve;
    valve.valve = true;
    valve.axis[0] = {0, 1, 0};
    valve.axis[1] = {0, 0, -1};
    valve.scale[0] = 0.5;
    valve.scale[1] = 2;
    valve.shift[1] = 7;
    const TexVecs v = texture_vectors(valve, {1, 0, 0});
    EXPECT_EQ(v.s.y, 2);
    EXPECT_EQ(v.t.z, -0.5);
    EXPECT_EQ(v.t_offset, 7);
}

}  // namespace
}  // namespace mapc
