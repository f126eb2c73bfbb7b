// Which faces the camera may see: the camera's leaf, its visibility row, the
// frustum, and the order the faces come in.
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "kel/graphics/map_visibility.h"

namespace kel {
namespace {

// A corridor along +X cut by planes x = 0, 64 and 128:
//   x < 0: the solid leaf 0; 0..64: leaf 1; 64..128: leaf 2; x >= 128: leaf 3.
// Faces: 0 a wall on x = 64 (node 1), 1 a wall on x = 128 (node 2), 2 a floor
// in leaf 3 on no node, 3 the end wall on x = 0 (node 0). Leaves list the faces
// that bound them; face 0 is listed by leaves 1 and 2.
MapCullTree corridor() {
    MapCullTree tree;
    auto node = [](float distance, std::int32_t front, std::int32_t back, std::int32_t parent) {
        CullNode n;
        n.normal = {1, 0, 0};
        n.distance = distance;
        n.children[0] = front;
        n.children[1] = back;
        n.parent = parent;
        n.mins = {-1000, 0, 0};
        n.maxs = {1000, 64, 64};
        return n;
    };
    // Children are node indices or ~leaf for leaves: node 0 sends x >= 0 on to node 1 and x < 0 to
    // the solid leaf 0, node 1 splits leaf 1 from node 2, and node 2 splits leaf 2 from leaf 3;
    // each parent points back up, with -1 at the head.
    tree.nodes = {node(0, 1, ~0, -1), node(64, 2, ~1, 0), node(128, ~3, ~2, 1)};
    // Each node owns the one face lying on its plane: node 0 the end wall, face 3; node 1 face 0;
    // node 2 face 1.
    tree.nodes[0].first_face = 3;
    tree.nodes[0].face_count = 1;
    tree.nodes[1].first_face = 0;
    tree.nodes[1].face_count = 1;
    tree.nodes[2].first_face = 1;
    tree.nodes[2].face_count = 1;
    auto leaf = [](std::int32_t contents, float lo, float hi, std::int32_t parent, std::uint32_t first,
                   std::uint32_t count) {
        CullLeaf l;
        l.contents = contents;
        l.parent = parent;
        l.mins = {lo, 0, 0};
        l.maxs = {hi, 64, 64};
        l.first_mark = first;
        l.mark_count = count;
        return l;
    };
    // Leaf 0, the solid one, is the only leaf with contents -2. The mark ranges index mark_faces:
    // leaf 1 takes entries 0-1, leaf 2 entries 2-3 and leaf 3 entry 4.
    tree.leaves = {leaf(-2, -1000, 0, 0, 0, 0), leaf(-1, 0, 64, 1, 0, 2), leaf(-1, 64, 128, 2, 2, 2),
                   leaf(-1, 128, 1000, 2, 4, 1)};
    // Read through those ranges, leaf 1 lists faces 0 and 3, leaf 2 lists faces 0 and 1, and leaf
    // 3 lists face 2.
    tree.mark_faces = {0, 3, 0, 1, 2};
    tree.face_mins = {{64, 0, 0}, {128, 0, 0}, {128, 0, 0}, {0, 0, 0}};
    // Face 2 is the floor box from x 128 to 192 at z 0; each wall is a flat box on its own plane.
    tree.face_maxs = {{64, 64, 64}, {128, 64, 64}, {192, 64, 0}, {0, 64, 64}};
    tree.listed_by_leaf = {1, 1, 1, 1};
    // Face 2 lies on no node's plane, so it is the single entry here; listed_by_leaf is 1 for all
    // four faces, each of which appears in mark_faces.
    tree.faces_off_nodes = {2};
    tree.world_first_face = 0;
    tree.world_face_count = 4;
    // Visibility rows hold one bit per leaf from leaf 1 on, so three leaves fit in one byte and
    // the solid leaf 0 has no bit.
    tree.row_leaves = 3;
    tree.head_node = 0;
    return tree;
}

// Builds the frustum of a camera at eye looking along direction, with a 90 degree vertical field,
// a 16:9 aspect, and near and far planes at 0.1 and 5000.
ViewFrustum frustum_from(const glm::vec3& eye, const glm::vec3& direction) {
    const glm::mat4 view = glm::lookAt(eye, eye + direction, glm::vec3(0, 0, 1));
    return ViewFrustum::from_view_projection(glm::perspective(glm::radians(90.0f), 16.0f / 9.0f, 0.1f, 5000.0f) * view);
}

// Turns per-leaf flags into the ascending list of set indices, so expectations can be written as
// leaf numbers.
std::vector<std::uint32_t> leaves_of(const std::vector<std::uint8_t>& flags) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i]) out.push_back(std::uint32_t(i));
    }
    return out;
}

TEST(MapVisibility, TheCameraFindsTheLeafItStandsIn) {
    const MapCullTree tree = corridor();
    const struct {
        float x;
        std::int32_t leaf;
    } cases[] = {{-10, 0}, {10, 1}, {64, 2}, {100, 2}, {127.9f, 2}, {128, 3}, {5000, 3}};
    // These expectations send a point lying on a splitting plane, such as x = 64 or x = 128, to
    // the side with the larger x.
    for (const auto& c : cases) EXPECT_EQ(find_leaf(tree, {c.x, 32, 32}), c.leaf) << c.x;
    // A tree with no nodes puts every point in leaf 0.
    EXPECT_EQ(find_leaf(MapCullTree{}, {10, 32, 32}), 0);
}

TEST(MapVisibility, RowsDecompressZeroRunsAndStopAtTheDataEnd) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> data;
        std::uint32_t row_leaves;
        std::int32_t offset;
        bool ok;
        std::vector<std::uint32_t> visible;
    } cases[] = {
        {"one byte", {0x05}, 3, 0, true, {1, 3}},
        {"bits past the row's leaves are ignored", {0xff}, 3, 0, true, {1, 2, 3}},
        {"a zero run skips whole bytes", {0x00, 0x02, 0x80}, 24, 0, true, {24}},
        {"a row starts at its offset", {0xff, 0x02}, 3, 1, true, {2}},
        {"a run of zeros covering the row", {0x00, 0x03}, 24, 0, true, {}},
        {"a zero without its count", {0x00}, 24, 0, false, {}},
        {"a row cut short", {0x01}, 16, 0, false, {1}},
        {"an offset past the data", {0x01}, 3, 5, false, {}},
    };
    for (const auto& c : cases) {
        MapCullTree tree;
        // The tree gets row_leaves + 1 leaves because row bits start at leaf 1.
        tree.leaves.resize(c.row_leaves + 1);
        tree.row_leaves = c.row_leaves;
        tree.visibility = c.data;
        std::vector<std::uint8_t> flags;
        // Worked case: in {0x00, 0x02, 0x80}, the zero and its count 2 stand for 16 clear bits,
        // and bit 7 of 0x80 is bit 23 of the row, which is leaf 24. Flags are compared only when
        // decoding succeeds, so the {1} of the cut-short case is never checked.
        EXPECT_EQ(decompress_visibility_row(tree, c.offset, flags), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(leaves_of(flags), c.visible) << c.name;
        }
    }
}

// Rows: leaf 1 sees leaves 1 and 2, leaf 2 sees all, leaf 3 has no row.
MapCullTree corridor_with_rows() {
    MapCullTree tree = corridor();
    // Leaf 1's row 0x03 sets bits 0 and 1, for leaves 1 and 2, and leaf 2's row 0x07 adds leaf 3.
    // Leaf 3 keeps its default offset, which the cases below treat as having no row.
    tree.visibility = {0x03, 0x07};
    tree.leaves[1].visibility_offset = 0;
    tree.leaves[2].visibility_offset = 1;
    return tree;
}

TEST(MapVisibility, FacesComeFromLeavesInTheRowAndInViewNearestFirst) {
    const MapCullTree tree = corridor_with_rows();
    const struct {
        const char* name;
        glm::vec3 eye, direction;
        bool cull;
        std::vector<std::uint32_t> faces;
    } cases[] = {
        // Leaf 3 is out of leaf 1's row: its floor (face 2) is left out; face 1
        // bounds leaf 2 too and stays. The end wall is behind the camera.
        {"row of leaf 1, looking down the corridor", {10, 32, 32}, {1, 0, 0}, true, {0, 1}},
        {"the same without culling", {10, 32, 32}, {1, 0, 0}, false, {0, 1, 3, 2}},
        {"looking back at the end wall", {10, 32, 32}, {-1, 0, 0}, true, {3}},
        {"leaf 3 has no row: it sees everything in view", {300, 32, 32}, {-1, 0, 0}, true, {1, 0, 3, 2}},
        {"in solid everything is drawn", {-10, 32, 32}, {-1, 0, 0}, true, {3, 0, 1, 2}},
    };
    // The expected orders match a walk from the head node that takes the eye's side of each node
    // first, puts the node's faces between its two sides, and appends face 2, which lies on no
    // node. From x = 10 this gives 0, 1, 3, 2.
    for (const auto& c : cases) {
        VisibleSet visible;
        const ViewFrustum frustum = frustum_from(c.eye, c.direction);
        // Passing no frustum drops the row check as well as the frustum test: the unculled case
        // keeps face 2 even though leaf 3 is outside leaf 1's row.
        collect_visible_faces(tree, c.eye, c.cull ? &frustum : nullptr, visible);
        EXPECT_EQ(visible.faces, c.faces) << c.name;
    }
}

// Whatever is culled, the faces drawn keep the order culling off gives, so
// coplanar faces resolve alike in both.
TEST(MapVisibility, CulledFacesAreTheFullListWithFacesLeftOut) {
    const MapCullTree tree = corridor_with_rows();
    // Both sets are reused across all 25 positions, so the size check on full holds only if each
    // call replaces the previous contents.
    VisibleSet culled, full;
    for (float x : {-20.0f, 10.0f, 70.0f, 130.0f, 400.0f}) {
        for (float yaw : {0.0f, 45.0f, 90.0f, 180.0f, 270.0f}) {
            const glm::vec3 eye(x, 32, 32);
            const glm::vec3 direction(std::cos(glm::radians(yaw)), std::sin(glm::radians(yaw)), -0.2f);
            const ViewFrustum frustum = frustum_from(eye, direction);
            collect_visible_faces(tree, eye, &frustum, culled);
            collect_visible_faces(tree, eye, nullptr, full);
            // Unculled, every position yields all four world faces, including the positions in the
            // solid leaf.
            ASSERT_EQ(full.faces.size(), 4u);
            // The comparator orders faces by their position in the unculled list, so includes
            // passes only when culled is that list with some faces dropped and the rest kept in
            // the same order.
            EXPECT_TRUE(std::includes(full.faces.begin(), full.faces.end(), culled.faces.begin(), culled.faces.end(),
                                      [&](std::uint32_t a, std::uint32_t b) {
                                          const auto at = [&](std::uint32_t f) {
                                              return std::find(full.faces.begin(), full.faces.end(), f);
                                          };
                                          return at(a) < at(b);
                                      }))
                << x << " " << yaw;
        }
    }
}

TEST(MapVisibility, BoxesCountWhenTheyTouchAVisibleLeaf) {
    const MapCullTree tree = corridor_with_rows();
    VisibleSet visible;
    const ViewFrustum frustum = frustum_from({10, 32, 32}, {1, 0, 0});
    collect_visible_faces(tree, {10, 32, 32}, &frustum, visible);
    // From leaf 1 only leaves 1 and 2 are in the row, so leaf 3 is left out even though it lies
    // ahead of the camera.
    EXPECT_EQ(leaves_of(visible.leaves), (std::vector<std::uint32_t>{1, 2}));
    const struct {
        const char* name;
        glm::vec3 mins, maxs;
        bool touches;
    } cases[] = {
        {"inside leaf 2", {80, 10, 10}, {90, 20, 20}, true},
        {"inside leaf 3, out of the row", {200, 10, 10}, {210, 20, 20}, false},
        {"across the plane between leaves 2 and 3", {120, 10, 10}, {140, 20, 20}, true},
        {"in solid", {-50, 10, 10}, {-40, 20, 20}, false},
    };
    // A box counts if any leaf it reaches is visible, so the box from x 120 to 140 touches leaf 2
    // even though 12 of its 20 units lie in leaf 3.
    for (const auto& c : cases) EXPECT_EQ(box_touches_visible_leaf(tree, visible, c.mins, c.maxs), c.touches) << c.name;

    // Collecting with no frustum sets everything, after which a box in leaf 3, outside the row,
    // counts too.
    collect_visible_faces(tree, {10, 32, 32}, nullptr, visible);
    EXPECT_TRUE(visible.everything);
    EXPECT_TRUE(box_touches_visible_leaf(tree, visible, {200, 10, 10}, {210, 20, 20}));
}

TEST(ViewFrustum, RejectsOnlyBoxesWhollyOutside) {
    // The horizontal half-width of the view is 16/9 times the distance ahead: at x = 100 the left
    // edge is near y = 178, so a box starting at y 500 is wholly outside, while one starting at y
    // 90 straddles the edge.
    const ViewFrustum frustum = frustum_from({0, 0, 0}, {1, 0, 0});
    const struct {
        const char* name;
        glm::vec3 mins, maxs;
        bool outside;
    } cases[] = {
        {"ahead", {100, -10, -10}, {110, 10, 10}, false},
        {"behind", {-110, -10, -10}, {-100, 10, 10}, true},
        {"around the eye", {-1, -1, -1}, {1, 1, 1}, false},
        {"far to the left", {100, 500, -10}, {110, 510, 10}, true},
        {"straddling the left edge", {100, 90, -10}, {110, 200, 10}, false},
        {"beyond the far plane", {6000, -10, -10}, {6010, 10, 10}, true},
    };
    // The box around the eye crosses the 0.1 near plane and is kept, and the box beyond x = 5000
    // is rejected by the far plane alone.
    for (const auto& c : cases) EXPECT_EQ(frustum.box_outside(c.mins, c.maxs), c.outside) << c.name;
}

}  // namespace
}  // namespace kel
