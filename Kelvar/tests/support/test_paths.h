#pragma once
// Where tests find the repository, the build tree and the shared real-world data.
#include <filesystem>
#include <string>

namespace kel::test {

std::filesystem::path source_dir();   // repository root
std::filesystem::path binary_dir();   // CMake build tree
// Folder of real public maps and archives, or an empty path when it is absent.
std::filesystem::path real_data_dir();
// A fresh empty folder below the system temp dir, unique per call.
std::filesystem::path make_temp_dir(const std::string& tag);

}  // namespace kel::test

// Skips the current test with a visible message when the real data is missing.
#define KEL_REQUIRE_REAL_DATA(dir_variable)                                                 \
    const std::filesystem::path dir_variable = ::kel::test::real_data_dir();                \
    if (dir_variable.empty()) {                                                             \
        GTEST_SKIP() << "shared/testdata/real not found: skipping test on real data";      \
    }
