// Reading the leak point file qbsp writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kel/engine/point_file.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace {

// Each line must hold exactly three numbers, and blank lines are skipped. The first line that is
// not a point stops reading, with one warning containing "not a point", and the points before it
// are kept. So "words" yields only 1 2 3 and never reaches 7 8 9.
TEST(PointFile, PointsAreReadInOrderAndABadLineEndsTheWay) {
    const struct {
        const char* name;
        const char* text;
        std::vector<glm::vec3> points;
        bool warned;
    } cases[] = {
        {"a way out", "64 64 32\n-16.5 64 32\n\n-200 64 32\n", {{64, 64, 32}, {-16.5f, 64, 32}, {-200, 64, 32}}, false},
        {"words", "1 2 3\nfour five six\n7 8 9\n", {{1, 2, 3}}, true},
        {"too few numbers", "1 2\n", {}, true},
        {"too many numbers", "1 2 3 4\n", {}, true},
        {"binary", std::string("\x01\xff\0", 3).c_str(), {}, true},
        {"empty", "", {}, false},
    };
    const std::filesystem::path dir = kel::test::make_temp_dir("point_file");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir / "room.pts", std::ios::trunc) << c.text;
        kel::test::LogCapture log;
        EXPECT_EQ(kel::read_point_file((dir / "room.pts").string()), c.points);
        EXPECT_EQ(log.contains("not a point"), c.warned);
    }
    // A file that does not exist gives no points.
    EXPECT_TRUE(kel::read_point_file((dir / "missing.pts").string()).empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
