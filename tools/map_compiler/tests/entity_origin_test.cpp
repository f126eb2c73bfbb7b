// qbsp writes entity origins as whole units, which is how the game reads them: editors
// write fractions for entities placed off the grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map_formats.h"
#include "kel/resources/bsp_entity_t.h"
#include "map_compiler.h"
#include "support/mapc_test_support.h"
#include "support/test_paths.h"

namespace mapc {
namespace {

// One floor brush with six sides, spanning 0 to 256 in x and y and -16 to 0 in z, so the map has
// world geometry for the light entities.
const char* kFloor =
    "{\n"
    "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) floor 0 0 0 1 1\n"
    "( 256 0 0 ) ( 256 0 1 ) ( 256 1 0 ) floor 0 0 0 1 1\n"
    "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) floor 0 0 0 1 1\n"
    "( 0 256 0 ) ( 1 256 0 ) ( 0 256 1 ) floor 0 0 0 1 1\n"
    "( 0 0 -16 ) ( 1 0 -16 ) ( 0 1 -16 ) floor 0 0 0 1 1\n"
    "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) floor 0 0 0 1 1\n"
    "}\n";

TEST(EntityOrigins, FractionsAreRoundedToWholeUnitsWithAWarningAndOtherTextIsKept) {
    // written is the origin as it appears in the source, compiled is the text expected in the
    // output, and warns says whether a "rounded" warning must name this case.
    struct Case {
        const char* written;
        const char* compiled;
        bool warns;
    };
    const Case cases[] = {
        {"16 32 8", "16 32 8", false},
        {"16.5 -32.4 7.6", "17 -32 8", true},
        {"16.0 32.00 -0", "16 32 0", false},    // whole numbers in another spelling
        {"2.22045e-16 0 64", "0 0 64", true},
        {"1e20 0 0", "1e20 0 0", false},         // beyond any map: left for the game to refuse
        {"12 north 4", "12 north 4", false},     // not three numbers
    };
    // The world comes first and the light entities are appended in case order, so output entity i
    // + 1 belongs to case i.
    std::string text = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"fixture.wad\"\n" + std::string(kFloor) + "}\n";
    for (const Case& c : cases) {
        text += "{\n\"classname\" \"light\"\n\"origin\" \"" + std::string(c.written) + "\"\n}\n";
    }
    // The archive is written into the same temporary directory as the map path handed to the
    // compiler, where the "wad" key names it.
    const std::filesystem::path dir = kel::test::make_temp_dir("mapc_origins");
    test::write_wad(dir / "fixture.wad", test::fixture_textures());
    BspData bsp;
    CompileStats stats;
    std::string error;
    ASSERT_TRUE(compile_map_text(text, (dir / "origins.map").string(), bsp, stats, error)) << error;

    std::vector<EntityKeys> entities;
    ASSERT_TRUE(read_entity_keys(bsp.entities, entities, error)) << error;
    // One worldspawn plus one light per case; a dropped or duplicated entity would shift every
    // later comparison.
    ASSERT_EQ(entities.size(), 1 + std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(entity_value(entities[i + 1], "origin"), c.compiled) << c.written;
        bool warned = false;
        for (const std::string& w : stats.warnings) {
            // A warning counts only if it quotes this case's text exactly, for example: origin
            // "16.5 -32.4 7.6" rounded.
            warned = warned || w.find("origin \"" + std::string(c.written) + "\" rounded") != std::string::npos;
        }
        EXPECT_EQ(warned, c.warns) << c.written;
        // The two cases that are kept verbatim are not parsed; every other compiled origin must
        // parse as a three-number vector with the engine's own parser.
        if (c.compiled != std::string("1e20 0 0") && c.compiled != std::string("12 north 4")) {
            EXPECT_TRUE(kel::try_parse_vec3(entity_value(entities[i + 1], "origin")).has_value()) << c.compiled;
        }
    }
}

}  // namespace
}  // namespace mapc
