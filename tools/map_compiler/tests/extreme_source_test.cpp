// qbsp on sources with extreme geometry: the bad brush or face is reported, nothing
// overflows and the work stays bounded.
#include <gtest/gtest.h>

#include <string>

#include "map_compiler.h"
#include "support/mapc_test_support.h"
#include "support/test_paths.h"

namespace mapc {
namespace {

// An axis-aligned box brush; `scale` is the texture scale of every side.
std::string box(double x0, double y0, double z0, double x1, double y1, double z1, const char* scale = "1 1") {
    auto side = [&](double ax, double ay, double az, double bx, double by, double bz, double cx, double cy, double cz) {
        char line[256];
        std::snprintf(line, sizeof line, "( %.17g %.17g %.17g ) ( %.17g %.17g %.17g ) ( %.17g %.17g %.17g ) floor 0 0 0 %s\n",
                      ax, ay, az, bx, by, bz, cx, cy, cz, scale);
        return std::string(line);
    };
    return "{\n" + side(x0, 0, 0, x0, 1, 0, x0, 0, 1) + side(x1, 0, 0, x1, 0, 1, x1, 1, 0) +
           side(0, y0, 0, 0, y0, 1, 1, y0, 0) + side(0, y1, 0, 1, y1, 0, 0, y1, 1) +
           side(0, 0, z0, 1, 0, z0, 0, 1, z0) + side(0, 0, z1, 0, 1, z1, 1, 0, z1) + "}\n";
}

// World brushes start on line 4 of the source.
bool compile(const std::string& brushes, CompileStats& stats, std::string& error, const std::string& entities = "") {
    const std::filesystem::path dir = kel::test::make_temp_dir("mapc_extreme");
    test::write_wad(dir / "fixture.wad", test::fixture_textures());
    const std::string text =
        "{\n\"classname\" \"worldspawn\"\n\"wad\" \"fixture.wad\"\n" + brushes + "}\n" + entities;
    BspData bsp;
    return compile_map_text(text, (dir / "extreme.map").string(), bsp, stats, error);
}

TEST(ExtremeSources, BrushBeyondTheWorldIsLeftOutWithAWarning) {
    // Far planes once overflowed the plane hash and the vertex hash.
    for (const double far : {1e9, 1e30, -3e20}) {
        SCOPED_TRACE(far);
        CompileStats stats;
        std::string error;
        ASSERT_TRUE(compile(box(0, 0, 0, 64, 64, 16) + box(far, 0, 0, far + 64, 64, 16), stats, error)) << error;
        EXPECT_EQ(stats.brushes, 1u);
        ASSERT_EQ(stats.warnings.size(), 1u);
        EXPECT_NE(stats.warnings[0].find("lies outside the world"), std::string::npos) << stats.warnings[0];
    }
}

// A broken brush is left out with a warning naming its line (and the side's), never stretched
// to the edge of the world; the rest of the map compiles.
TEST(ExtremeSources, BrokenBrushesAreLeftOutWithAWarningNamingTheirLine) {
    const std::string good = box(0, 0, 0, 64, 64, 16);  // lines 4-11
    std::string collinear = box(0, 0, 32, 64, 64, 48);    // lines 12-19; its third side on line 15
    const size_t third = collinear.find("( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 )");
    ASSERT_NE(third, std::string::npos);
    collinear.replace(third, 29, "( 0 0 0 ) ( 1 0 0 ) ( 2 0 0 )");
    std::string open = box(0, 0, 32, 64, 64, 48);  // the top side left out
    open.erase(open.rfind("( 0 0 48 )"), open.rfind("}") - open.rfind("( 0 0 48 )"));
    const struct {
        const char* what;
        std::string brush;
        std::string expected;
    } cases[] = {
        {"collinear points", collinear, "extreme.map:12: entity 0, brush 1 has a side whose three points lie on one "
                                        "line (line 15); left out"},
        {"missing side", open, "extreme.map:12: entity 0, brush 1 is open: no side closes it"},
        {"beyond the world", box(70000, 0, 0, 70064, 64, 16), "extreme.map:12: entity 0, brush 1 lies outside the world"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CompileStats stats;
        std::string error;
        ASSERT_TRUE(compile(good + c.brush, stats, error)) << error;
        EXPECT_EQ(stats.brushes, 1u);
        ASSERT_EQ(stats.warnings.size(), 1u);
        EXPECT_NE(stats.warnings[0].find(c.expected), std::string::npos) << stats.warnings[0];
    }
}

TEST(ExtremeSources, AMapWhoseEntitiesAreAllInsideSolidSaysSo) {
    const std::string player = "{\n\"classname\" \"info_player_start\"\n\"origin\" \"32 32 8\"\n}\n";
    CompileStats stats;
    std::string error;
    ASSERT_TRUE(compile(box(0, 0, 0, 64, 64, 16), stats, error, player)) << error;
    ASSERT_EQ(stats.warnings.size(), 1u);
    EXPECT_NE(stats.warnings[0].find("lies inside solid brushes"), std::string::npos) << stats.warnings[0];
}

TEST(ExtremeSources, FaceNeedingMorePiecesThanAMapHoldsFailsTheCompile) {
    // A tiny texture scale once cut the face into pieces without end, one stack frame each.
    CompileStats stats;
    std::string error;
    EXPECT_FALSE(compile(box(-32000, -32000, -16, 32000, 32000, 0, "0.004 1"), stats, error));
    EXPECT_NE(error.find("would be cut into more than 65535 pieces"), std::string::npos) << error;
}

TEST(ExtremeSources, LargeFaceWithinTheLimitIsStillSubdivided) {
    CompileStats stats;
    std::string error;
    ASSERT_TRUE(compile(box(0, 0, -16, 2048, 2048, 0, "0.25 0.25"), stats, error)) << error;
    EXPECT_GT(stats.faces, 100u) << "2048 units at scale 0.25 span 8192 texels: cut every 224";
}

}  // namespace
}  // namespace mapc
