// Command-line behaviour of the qbsp and light binaries: exit status and messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/mapc_test_support.h"
#include "support/test_paths.h"

namespace mapc {
namespace {

struct FailureCase {
    const char* what;
    std::string source;        // map text; empty: no file at all
    std::string expected_text;  // must appear in the output
};

const std::string kWorld = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"fixture.wad\"\n";

// A 64-unit box in the world, one side textured `tex`, the others "wall".
std::string box_map(const std::string& tex, const std::string& world = kWorld) {
    std::string box =
        "{\n( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) TEX 0 0 0 1 1\n( 64 0 0 ) ( 64 0 1 ) ( 64 1 0 ) wall 0 0 0 1 1\n"
        "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) wall 0 0 0 1 1\n( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 ) wall 0 0 0 1 1\n"
        "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) wall 0 0 0 1 1\n( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 ) wall 0 0 0 1 1\n}\n";
    box.replace(box.find("TEX"), 3, tex);
    return world + box + "}\n";
}

TEST(ToolsCli, QbspFailsWithAMessageNamingTheProblem) {
    const std::string world = kWorld;
    auto with_tex = [](const std::string& tex) { return box_map(tex); };
    const FailureCase cases[] = {
        {"missing file", "", "missing.map: cannot be opened"},
        {"syntax error", world + "{\n( 0 0 0 ) ( 0 1 0 ) 0 0 1 ) wall 0 0 0 1 1\n}\n}\n", "broken.map:5:"},
        {"unterminated entity", "{\n\"classname\" \"worldspawn\"\n", "broken.map:3: unexpected end of file"},
        {"first entity not the world", "{\n\"classname\" \"light\"\n}\n", "must be worldspawn"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path dir = kel::test::make_temp_dir("mapc_cli");
        test::write_wad(dir / "fixture.wad", test::fixture_textures());
        const std::filesystem::path map = dir / (c.source.empty() ? "missing.map" : "broken.map");
        if (!c.source.empty()) std::ofstream(map) << c.source;
        std::string output;
        const int status = test::run_tool({MAPC_QBSP_PATH, "-noverbose", map.string(), (dir / "out.bsp").string()}, output);
        EXPECT_NE(status, 0);
        EXPECT_NE(output.find(c.expected_text), std::string::npos) << output;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.bsp"));
    }
    // The same box with a real texture compiles, quietly.
    const std::filesystem::path dir = kel::test::make_temp_dir("mapc_cli");
    test::write_wad(dir / "fixture.wad", test::fixture_textures());
    std::ofstream(dir / "ok.map") << with_tex("wall");
    std::string output;
    EXPECT_EQ(test::run_tool({MAPC_QBSP_PATH, "-noverbose", (dir / "ok.map").string(), (dir / "ok.bsp").string()}, output), 0)
        << output;
    EXPECT_EQ(output, "");
}

// A texture in no archive, or no "wad" key at all, is a warning naming it; the compiled map names
// the texture with a size and no pixels, which the engine finds in no archive either and so draws
// with its own missing-texture look; light lights it like any other.
TEST(ToolsCli, QbspWarnsAboutMissingTexturesAndCompilesWithAStandIn) {
    const struct {
        const char* what;
        std::string source;
        std::vector<std::string> warnings;
        std::vector<std::string> missing;  // texture names written without pixels
    } cases[] = {
        {"texture in no archive", box_map("no_such_tex"), {"texture \"no_such_tex\" was found in no wad archive"},
         {"no_such_tex"}},
        {"no wad key", box_map("wall", "{\n\"classname\" \"worldspawn\"\n"),
         {"worldspawn has no \"wad\" key", "texture \"wall\" was found in no wad archive"}, {"wall"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path dir = kel::test::make_temp_dir("mapc_cli_missing");
        test::write_wad(dir / "fixture.wad", test::fixture_textures());
        std::ofstream(dir / "m.map") << c.source;
        std::string output;
        ASSERT_EQ(test::run_tool({MAPC_QBSP_PATH, "-noverbose", (dir / "m.map").string(), (dir / "m.bsp").string()},
                                 output), 0) << output;
        for (const std::string& w : c.warnings) EXPECT_NE(output.find("qbsp: warning: " + std::string(dir / "m.map") + ": " + w),
                                                          std::string::npos) << w << " in " << output;
        BspData bsp;
        std::string error;
        ASSERT_TRUE(read_bsp((dir / "m.bsp").string(), bsp, error)) << error;
        for (const std::string& name : c.missing) {
            const auto record = std::find_if(bsp.textures.begin(), bsp.textures.end(),
                                             [&](const auto& t) { return texture_name(t) == name; });
            ASSERT_NE(record, bsp.textures.end()) << name;
            EXPECT_EQ(record->size(), 40u) << name << ": the header only";
        }
        EXPECT_EQ(test::run_tool({MAPC_LIGHT_PATH, "-noverbose", (dir / "m.bsp").string()}, output), 0) << output;
    }
}

TEST(ToolsCli, LightRejectsMissingAndDamagedFiles) {
    const std::filesystem::path dir = kel::test::make_temp_dir("mapc_cli_light");
    std::ofstream(dir / "short.bsp") << "not a map";
    for (const char* name : {"absent.bsp", "short.bsp"}) {
        std::string output;
        EXPECT_NE(test::run_tool({MAPC_LIGHT_PATH, (dir / name).string()}, output), 0) << name;
        EXPECT_NE(output.find(name), std::string::npos) << output;
    }
    // A compiled map whose lump directory points past its end.
    std::filesystem::path bsp;
    test::compile_fixture("box_room", &bsp);
    std::filesystem::resize_file(bsp, std::filesystem::file_size(bsp) / 2);
    std::string output;
    EXPECT_NE(test::run_tool({MAPC_LIGHT_PATH, bsp.string()}, output), 0);
    EXPECT_NE(output.find("past the end of the"), std::string::npos) << output;
}

}  // namespace
}  // namespace mapc
