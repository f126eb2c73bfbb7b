#include "kel/graphics/internal_resolution.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

struct ResolutionCase {
    int window_width, window_height;
    int scale, width, height;
};

TEST(InternalResolution, ChoosesTheWholeFactorNearest360Lines) {
    const ResolutionCase cases[] = {
        {1920, 1080, 3, 640, 360}, {1280, 720, 2, 640, 360},  {2560, 1440, 4, 640, 360},
        {3840, 2160, 6, 640, 360}, {1366, 768, 2, 683, 384},  {1600, 900, 3, 533, 300},
        {640, 480, 1, 640, 480},   // k = 2 ties at 120: the smaller factor wins
        {1921, 1080, 3, 640, 360}, {100, 100, 1, 100, 100},  {5, 720, 2, 2, 360},
        {1, 720, 2, 0, 360},       // narrower than the factor: width 0
        {0, 0, 1, 0, 0},           {20000, 20000, 23, 869, 869},
    };
    for (const ResolutionCase& c : cases) {
        const InternalResolution r = choose_internal_resolution(c.window_width, c.window_height, 360);
        EXPECT_EQ(r.pixel_scale, c.scale) << c.window_width << "x" << c.window_height;
        EXPECT_EQ(r.width, c.width) << c.window_width << "x" << c.window_height;
        EXPECT_EQ(r.height, c.height) << c.window_width << "x" << c.window_height;
    }
}

TEST(InternalResolution, PresentViewportIsAWholeMultipleAnchoredAtTheCorner) {
    EXPECT_EQ(present_viewport(1921, 1080, 3).width, 1920);
    EXPECT_EQ(present_viewport(1921, 1080, 3).height, 1080);
    EXPECT_EQ(present_viewport(1366, 769, 2).width, 1366);
    EXPECT_EQ(present_viewport(1366, 769, 2).height, 768);
    EXPECT_EQ(present_viewport(640, 480, 1).width, 640);
}

// Screens laid out on 640 x 360 UI units fit every window: the area is scaled to
// fill the window in one direction and hold the layout in the other.
TEST(InternalResolution, UiAreaHoldsThe640By360LayoutAtAnyWindowSize) {
    struct Case { int window_width, window_height; float width, height; };
    const Case cases[] = {
        {1280, 720, 640.0f, 360.0f},  {1920, 1080, 640.0f, 360.0f}, {960, 540, 640.0f, 360.0f},
        {1600, 900, 640.0f, 360.0f},  {640, 480, 640.0f, 480.0f},   // taller: room above and below
        {2560, 720, 1280.0f, 360.0f},  // wider: room at the sides
        {0, 0, 640.0f, 360.0f},        // minimised: the layout's own size
    };
    for (const Case& c : cases) {
        const UiArea area = ui_area(c.window_width, c.window_height);
        EXPECT_FLOAT_EQ(area.width, c.width) << c.window_width << "x" << c.window_height;
        EXPECT_FLOAT_EQ(area.height, c.height) << c.window_width << "x" << c.window_height;
    }
}

}  // namespace
}  // namespace kel
