// The drawing tree copied out of a loaded map: boxes that hold every face, and
// damaged trees refused with an error instead of being walked.
#include <gtest/gtest.h>

#include <functional>

#include "kel/platform/arena.h"
#include "kel/graphics/map_cull_tree.h"
#include "kel/graphics/map_visibility.h"
#include "kel/resources/bsp_resource.h"
#include "support/bsp_writer.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace kel {
namespace {

// Two floor faces either side of the plane x = 0 (plane 0): face 0 in leaf 1
// (x < 0), face 1 in leaf 2 (x >= 0), under one node. The file's leaf boxes are
// left empty, as a careless compiler might write them.
test::BspWriter two_leaf_map() {
    test::BspWriter w;
    const auto info = w.add_texinfo({1, 0, 0}, 0, {0, 1, 0}, 0, 0);
    w.add_face({{-64, 0, 0}, {-64, 64, 0}, {-8, 64, 0}, {-8, 0, 0}}, info, 2);
    w.add_face({{8, 0, 0}, {8, 64, 0}, {64, 64, 0}, {64, 0, 0}}, info, 2);
    w.add_model(0, 2, {-64, 0, 0}, {64, 64, 0});
    w.nodes.push_back({0, {-3, -2}, {0, 0, 0}, {0, 0, 0}, 0, 0});
    w.leaves.push_back({bsp::CONTENTS_SOLID, -1, {0, 0, 0}, {0, 0, 0}, 0, 0, {0, 0, 0, 0}});
    w.leaves.push_back({bsp::CONTENTS_EMPTY, -1, {0, 0, 0}, {0, 0, 0}, 0, 1, {0, 0, 0, 0}});
    w.leaves.push_back({bsp::CONTENTS_EMPTY, -1, {0, 0, 0}, {0, 0, 0}, 1, 1, {0, 0, 0, 0}});
    w.mark_surfaces = {0, 1};
    return w;
}

class MapCullTreeTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = test::make_temp_dir("cull_tree"); }
    void TearDown() override {
        if (m_map) arena_delete(m_map);
        std::filesystem::remove_all(m_dir);
    }

    // Loads the map and copies its tree; the log lines go to `log`.
    bool build(const test::BspWriter& writer, MapCullTree& tree, test::LogCapture& log) {
        const std::filesystem::path path = m_dir / "tree.bsp";
        writer.write(path);
        if (m_map) arena_delete(m_map);
        m_map = arena_new<BspResource>();
        m_reader_refused = !m_map->read_file(path.string());
        if (m_reader_refused) return false;
        log.clear();
        return build_map_cull_tree(*m_map, "tree.bsp", tree);
    }

    std::filesystem::path m_dir;
    BspResource* m_map = nullptr;
    bool m_reader_refused = false;  // the map reader's own checks caught the damage first
};

TEST_F(MapCullTreeTest, BoxesHoldEveryFaceTheLeavesList) {
    MapCullTree tree;
    test::LogCapture log;
    ASSERT_TRUE(build(two_leaf_map(), tree, log));
    ASSERT_TRUE(tree.usable());
    EXPECT_EQ(tree.leaves[1].mins, glm::vec3(-64, 0, 0));
    EXPECT_EQ(tree.leaves[1].maxs, glm::vec3(0, 64, 0));
    EXPECT_EQ(tree.leaves[2].maxs, glm::vec3(64, 64, 0));
    EXPECT_EQ(tree.nodes[0].mins, glm::vec3(-64, 0, 0));
    EXPECT_EQ(tree.nodes[0].maxs, glm::vec3(64, 64, 0));
    EXPECT_EQ(tree.leaves[2].parent, 0);
    EXPECT_EQ(tree.faces_off_nodes, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(find_leaf(tree, {-10, 32, 16}), 1);
    EXPECT_EQ(find_leaf(tree, {10, 32, 16}), 2);
    for (const auto& line : log.lines()) EXPECT_LT(line.level, LOG_WARNING) << line.text;
}

TEST_F(MapCullTreeTest, DamagedTreesAreRefusedWithAnError) {
    const struct {
        const char* name;
        std::function<void(test::BspWriter&)> damage;
    } cases[] = {
        {"a node on a missing plane", [](test::BspWriter& w) { w.nodes[0].plane = 99; }},
        {"a missing child node", [](test::BspWriter& w) { w.nodes[0].children[0] = 5; }},
        {"a missing child leaf", [](test::BspWriter& w) { w.nodes[0].children[1] = -8; }},
        {"a node that is its own child", [](test::BspWriter& w) { w.nodes[0].children[0] = 0; }},
        {"node faces past the face lump", [](test::BspWriter& w) { w.nodes[0].face_count = 3; }},
        {"mark surfaces past their lump", [](test::BspWriter& w) { w.leaves[2].first_mark_surface = 2; }},
        {"a mark surface naming a missing face", [](test::BspWriter& w) { w.mark_surfaces[1] = 9; }},
        {"a missing head node", [](test::BspWriter& w) { w.models[0].head_nodes[0] = 3; }},
    };
    for (const auto& c : cases) {
        test::BspWriter w = two_leaf_map();
        c.damage(w);
        MapCullTree tree;
        test::LogCapture log;
        EXPECT_FALSE(build(w, tree, log)) << c.name;
        EXPECT_FALSE(tree.usable()) << c.name;
        bool error = false;
        for (const auto& line : log.lines()) error |= line.level == LOG_ERROR;
        EXPECT_TRUE(error) << c.name;
        // A map the reader refuses is never drawn; an unusable tree of a loaded map still
        // lists every world face for drawing.
        if (m_reader_refused) continue;
        VisibleSet visible;
        collect_visible_faces(tree, {10, 32, 16}, nullptr, visible);
        EXPECT_EQ(visible.faces, (std::vector<std::uint32_t>{0, 1})) << c.name;
        EXPECT_TRUE(visible.everything) << c.name;
    }
}

// A row offset past the visibility data leaves that leaf seeing everything.
TEST_F(MapCullTreeTest, ARowPastTheDataSeesEverything) {
    test::BspWriter w = two_leaf_map();
    w.visibility = {0x01, 0x02};
    w.leaves[1].vis_offset = 0;
    w.leaves[2].vis_offset = 40;
    w.models[0].visible_leaves = 2;
    MapCullTree tree;
    test::LogCapture log;
    ASSERT_TRUE(build(w, tree, log));
    EXPECT_EQ(tree.leaves[1].visibility_offset, 0);
    EXPECT_EQ(tree.leaves[2].visibility_offset, -1);
    EXPECT_EQ(tree.row_leaves, 2u);
    bool warned = false;
    for (const auto& line : log.lines()) warned |= line.level == LOG_WARNING;
    EXPECT_TRUE(warned);
}

}  // namespace
}  // namespace kel
