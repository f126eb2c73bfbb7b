/*
 * Gives tests the source, build and test-data folders fixed by compile-time macros. It also makes
 * temp folders named by tag, process id and a per-process atomic counter, so separate calls and
 * separate processes get different names; any folder left under such a name is removed first.
 */
#include "support/test_paths.h"

#include <atomic>
#include <unistd.h>

namespace kel::test {

std::filesystem::path source_dir() { return KELVAR_SOURCE_DIR; }
std::filesystem::path binary_dir() { return KELVAR_BINARY_DIR; }

std::filesystem::path real_data_dir() {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(KELVAR_TESTDATA_DIR) / "real";
    if (std::filesystem::is_directory(dir, ec)) return dir;
    return {};
}

std::filesystem::path make_temp_dir(const std::string& tag) {
    static std::atomic<int> counter{0};
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
        ("kelvar_test_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace kel::test
