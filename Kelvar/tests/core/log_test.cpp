/*
 * Checks that log lines reach a capture with their level and full text, and that a failed
 * requirement aborts quoting its condition.
 */
#include <gtest/gtest.h>

#include "kel/core/log.h"
#include "kel/core/require.h"
#include "support/log_capture.h"

namespace {

TEST(Log, CapturesTextAndFormattedLinesWithTheirLevels) {
    kel::test::LogCapture capture;
    kel::log(kel::LOG_INFO, "Starting engine...");
    kel::log_format(kel::LOG_ERROR, "loading map %s failed", "maps/a.bsp");
    ASSERT_EQ(capture.lines().size(), 2u);
    // LOG_INFO arrives as level 0 and LOG_ERROR as level 2.
    EXPECT_EQ(capture.lines()[0].level, 0);
    EXPECT_EQ(capture.lines()[0].text, "Starting engine...");
    EXPECT_EQ(capture.lines()[1].level, 2);
    EXPECT_EQ(capture.lines()[1].text, "loading map maps/a.bsp failed");
}

TEST(Log, LongFormattedLinesAreNotCut) {
    kel::test::LogCapture capture;
    const std::string long_text(5000, 'x');
    // 5000 characters plus "!" must come back as 5001, so no formatted line is cut short.
    kel::log_format(kel::LOG_WARNING, "%s!", long_text.c_str());
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text.size(), 5001u);
}

TEST(LogDeathTest, FailedRequirementPrintsTheConditionAndAborts) {
    const int max_size = 0;
    // The literal is never null, so max_size > 0 alone decides; at 0 the abort message must quote
    // the whole condition as written.
    EXPECT_DEATH(KEL_REQUIRE(max_size > 0 && "Cannot allocate empty space."),
                 "max_size > 0 && \"Cannot allocate empty space.\"");
}

}  // namespace
