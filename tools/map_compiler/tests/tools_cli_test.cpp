// Command-line behaviour of the qbsp and light binaries: exit status and messages.
#include <gtest/gtest.h>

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

TEST(ToolsCli, QbspFailsWithAMessageNamingTheProblem) {
    const std::string world = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"fixture.wad\"\n";
    const std::string box =
        "{\n( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) TEX 0 0 0 1 1\n( 64 0 0 ) ( 64 0 1 ) ( 64 1 0 ) wall 0 0 0 1 1\n"
        "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) wall 0 0 0 1 1\n( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 ) wall 0 0 0 1 1\n"
        "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) wall 0 0 0 1 1\n( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 ) wall 0 0 0 1 1\n}\n";
    auto with_tex = [&](const std::string& tex) {
        std::string b = box;
        b.replace(b.find("TEX"), 3, tex);
        return world + b + "}\n";
    };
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
    EXPECT_NE(output.find("file ends after"), std::string::npos) << output;
}

}  // namespace
}  // namespace mapc
