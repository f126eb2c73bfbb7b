// light on damaged compiled maps: a clear error or a finished run, never a read outside
// the lumps, an endless walk or an allocation sized by garbage.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "lighting.h"
#include "map_compiler.h"
#include "support/mapc_test_support.h"

namespace mapc {
namespace {

BspData compiled_box_room() {
    const std::filesystem::path map = test::stage_fixture("box_room");
    std::ifstream in(map);
    std::stringstream text;
    text << in.rdbuf();
    BspData bsp;
    CompileStats stats;
    std::string error;
    EXPECT_TRUE(compile_map_text(text.str(), map.string(), bsp, stats, error)) << error;
    return bsp;
}

// Scaling the s and t axes by a factor scales texture coordinates, and so the lightmap extents, by
// the same factor. At 100 each grid grows a hundredfold along both axes.
void scale_texture_axes(BspData& b, float factor) {
    for (kel::bsp::TexInfo& t : b.texinfo)
        for (int i = 0; i < 3; ++i) {
            t.s[i] *= factor;
            t.t[i] *= factor;
        }
}

TEST(LightOnDamagedMaps, RefusesWithAReasonOrFinishes) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(BspData&)> damage;
        const char* error;  // null: the run finishes
    };
    const Case cases[] = {
        {"negative first edge", [](BspData& b) { b.faces[0].first_edge = -1; }, "face 0 refers past the end"},
        {"huge texture axis", [](BspData& b) { b.texinfo[b.faces[0].texinfo].s[0] = 1e30f; }, "no usable lightmap grid"},
        {"NaN texture axis", [](BspData& b) { b.texinfo[b.faces[0].texinfo].t[2] = kNaN; }, "no usable lightmap grid"},
        {"grids larger than any lighting lump", [](BspData& b) { scale_texture_axes(b, 100.0f); },
         "lighting would need more than"},
        {"every node loops back to the root",
         [](BspData& b) {
             // Both children point at node 0, the root, so the tree's every path cycles. The case
             // expects light to still finish.
             for (kel::bsp::Node& n : b.nodes) n.children[0] = n.children[1] = 0;
         },
         nullptr},
        {"NaN vertex", [](BspData& b) { b.vertices[0].x = kNaN; }, nullptr},
        {"face without edges", [](BspData& b) { b.faces[0].edge_count = 0; }, nullptr},
    };
    const BspData original = compiled_box_room();
    ASSERT_FALSE(original.faces.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy of the once-compiled map, so earlier damage never leaks
        // into later cases.
        BspData bsp = original;
        c.damage(bsp);
        LightSettings settings;
        settings.lights.push_back({{128, 128, 64}, 300, 1});
        LightStats stats;
        std::string error;
        // The run uses one thread.
        const bool lit = light_bsp(bsp, settings, 1, stats, error);
        if (c.error) {
            EXPECT_FALSE(lit);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        } else {
            EXPECT_TRUE(lit) << error;
            // Even a run that finishes on damaged input keeps its lighting within the classic
            // lighting limit.
            EXPECT_LE(bsp.lighting.size(), kel::bsp::MAX_MAP_LIGHTING);
        }
    }
}

}  // namespace
}  // namespace mapc
