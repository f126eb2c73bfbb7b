// Joining coplanar polygons.
#include <gtest/gtest.h>

#include "face_merge.h"

namespace mapc {
namespace {

// Clockwise seen from +z, as faces are stored.
Winding square(double x, double y, double size) {
    return {{x, y, 0}, {x, y + size, 0}, {x + size, y + size, 0}, {x + size, y, 0}};
}

TEST(FaceMerge, JoinsNeighboursOnlyIntoConvexPolygons) {
    const Vec3 up{0, 0, 1};
    Winding merged;
    ASSERT_TRUE(try_merge(square(0, 0, 16), square(16, 0, 16), up, merged));
    EXPECT_EQ(merged.size(), 4u) << "the corners on the shared edge's line are dropped";
    EXPECT_NEAR(winding_area(merged), 512, 1e-9);

    EXPECT_FALSE(try_merge(square(0, 0, 16), square(32, 0, 16), up, merged)) << "no shared edge";
    EXPECT_FALSE(try_merge(square(0, 0, 16), square(16, 8, 16), up, merged)) << "edges only overlap";

    // Three squares in an L: any two of them merge, but never all three.
    std::vector<Winding> l = {square(0, 0, 16), square(16, 0, 16), square(0, 16, 16)};
    merge_polygons(l, up);
    EXPECT_EQ(l.size(), 2u);
    double area = 0;
    for (const Winding& w : l) area += winding_area(w);
    EXPECT_NEAR(area, 768, 1e-9);

    std::vector<Winding> row = {square(0, 0, 16), square(32, 0, 16), square(16, 0, 16), square(48, 0, 16)};
    merge_polygons(row, up);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].size(), 4u);
}

}  // namespace
}  // namespace mapc
