/*
 * Checks the debug menu's FPS counter rules: its colour by frame rate, its right margin by the
 * number's width, and where its window sits.
 */
#include <gtest/gtest.h>

#include "kel/engine/debug_menu.h"

namespace kel {
namespace {

TEST(DebugMenuRules, CounterColourByFrameRate) {
    // Green from 60 up, yellow from 30 up to 59.9, and red below 30, down to 0.
    const glm::vec4 green{0, 1, 0, 1}, yellow{1, 1, 0, 1}, red{1, 0, 0, 1};
    const struct {
        float fps;
        glm::vec4 colour;
    } cases[] = {{60.0f, green}, {144.0f, green}, {59.9f, yellow}, {30.0f, yellow}, {29.9f, red}, {0.0f, red}};
    for (const auto& c : cases) EXPECT_EQ(fps_text_colour(c.fps), c.colour) << c.fps;
}

TEST(DebugMenuRules, RightMarginGrowsWithTheNumbersWidth) {
    const struct {
        float fps;
        int margin;
    } cases[] = {{0.0f, 72}, {9.8f, 72}, {9.9f, 79}, {99.8f, 79}, {99.9f, 86}, {144.0f, 86},
                 {999.9f, 93}, {9999.8f, 93}, {9999.9f, 100}, {50000.0f, 100}};
    for (const auto& c : cases) EXPECT_EQ(fps_right_margin(c.fps), c.margin) << c.fps;
}

TEST(DebugMenuRules, CounterSitsAtTheTopRightOfTheWindow) {
    // The x position is the window width less the margin: 1280 − 86 = 1194 and 640 − 72 = 568. The
    // y position stays 0, so the counter sits on the top edge.
    EXPECT_EQ(fps_window_position({1280, 720}, 86), glm::vec2(1194.0f, 0.0f));
    EXPECT_EQ(fps_window_position({640, 480}, 72), glm::vec2(568.0f, 0.0f));
}

}  // namespace
}  // namespace kel
