// The textures of the game's archive (Vorn/assets/maps/start.wad) that designers pick by name and
// the map tools treat specially: a box of each in a room, compiled and lit with that archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "map_formats.h"
#include "support/mapc_test_support.h"
#include "support/test_paths.h"

namespace mapc {
namespace {

namespace fs = std::filesystem;
using test::contents_at;
using test::face_texture;
using test::hull_contents;

const fs::path kArchive = fs::path(MAPC_FIXTURE_DIR) / "../../../../Vorn/assets/maps/start.wad";

// A sealed room 0..256 x 0..256 x 0..128 textured from the game's archive, lit, with a 64-unit box
// of `texture` standing on the floor at 96..160.
struct BoxRoom {
    BspData bsp;
    std::string tool_output;
};

BoxRoom compile_box_room(const std::string& texture) {
    const fs::path dir = kel::test::make_temp_dir("mapc_special");
    fs::copy_file(kArchive, dir / "start.wad");
    std::string text = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"start.wad\"\n\"light\" \"100\"\n";
    text += test::box_brush(-16, -16, -16, 272, 272, 0, "floor_tile");
    text += test::box_brush(-16, -16, 128, 272, 272, 144, "ceil_panel");
    text += test::box_brush(-16, -16, 0, 0, 272, 128, "wall_metal");
    text += test::box_brush(256, -16, 0, 272, 272, 128, "wall_metal");
    text += test::box_brush(0, -16, 0, 256, 0, 128, "wall_metal");
    text += test::box_brush(0, 256, 0, 256, 272, 128, "wall_metal");
    text += test::box_brush(96, 96, 0, 160, 160, 64, texture.c_str());
    text += "}\n{\n\"classname\" \"light\"\n\"origin\" \"40 40 100\"\n}\n";
    text += "{\n\"classname\" \"info_player_start\"\n\"origin\" \"32 32 24\"\n}\n";
    const fs::path map = dir / "room.map", bsp = dir / "room.bsp";
    std::ofstream(map) << text;
    BoxRoom room;
    std::string output;
    EXPECT_EQ(test::run_tool({MAPC_QBSP_PATH, "-noverbose", map.string(), bsp.string()}, output), 0) << output;
    room.tool_output = output;
    EXPECT_EQ(test::run_tool({MAPC_LIGHT_PATH, "-noverbose", bsp.string()}, output), 0) << output;
    room.tool_output += output;
    std::string error;
    EXPECT_TRUE(read_bsp(bsp.string(), room.bsp, error)) << error;
    fs::remove_all(dir);
    return room;
}

TEST(SpecialTextures, TheArchivesSpecialTexturesAreTreatedAsTheirNamesSay) {
    const std::int32_t solid = bsp::CONTENTS_SOLID, empty = bsp::CONTENTS_EMPTY;
    const struct {
        const char* texture;
        std::int32_t contents;       // in the box, as the game sees it
        std::int32_t player_hull;    // in the box, for the player's clip hull
        bool drawn;                  // faces with the texture are written
        bool lit;                    // those faces get a lightmap
    } cases[] = {
        {"wall_metal", solid, solid, true, true},  // an ordinary texture, for comparison
        {"clip", empty, solid, false, false},      // blocks movement, drawn nowhere, hides nothing
        {"skip", solid, solid, false, false},      // a solid brush whose faces are dropped
        {"hint", empty, empty, false, false},
        {"trigger", empty, empty, false, false},
        {"origin", empty, empty, false, false},
        {"sky1", bsp::CONTENTS_SKY, solid, true, false},
        {"*water1", bsp::CONTENTS_WATER, empty, true, false},
        {"*slime1", bsp::CONTENTS_SLIME, empty, true, false},
        {"*lava1", bsp::CONTENTS_LAVA, empty, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texture);
        const BoxRoom room = compile_box_room(c.texture);
        ASSERT_FALSE(room.bsp.models.empty());
        EXPECT_EQ(room.tool_output.find("found in no wad archive"), std::string::npos)
            << "start.wad lacks a texture:\n" << room.tool_output;
        EXPECT_EQ(contents_at(room.bsp, {128, 128, 32}), c.contents);
        EXPECT_EQ(hull_contents(room.bsp, 1, {128, 128, 40}), c.player_hull);
        int faces = 0, lit = 0;
        for (size_t f = 0; f < room.bsp.faces.size(); ++f) {
            if (face_texture(room.bsp, f) != c.texture) continue;
            ++faces;
            lit += room.bsp.faces[f].light_offset >= 0;
        }
        EXPECT_EQ(faces > 0, c.drawn) << faces << " faces";
        EXPECT_EQ(lit > 0, c.lit) << lit << " of " << faces << " faces lit";
        // The invisible brushes hide nothing: the floor under them is still drawn, and lit.
        if (c.contents == empty) {
            EXPECT_GT(test::light_at(room.bsp, {128, 128, 0}, {0, 0, 1}), 0);
        }
    }
}

}  // namespace
}  // namespace mapc
