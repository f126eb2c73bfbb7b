/*
 * Tests vorn::find_game_root and vorn::find_map_tools against a throwaway folder tree that SetUp
 * builds and TearDown removes. The tree holds a checkout, a build folder whose assets link into
 * the checkout, an install prefix and an unrelated folder. Each check passes a working directory
 * and an executable folder, canonicalises the result and compares it with the folder it expects.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "launch/game_paths.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// A checkout (Vorn/assets, tools/map_compiler/qbsp), a build folder whose assets/ links to
// the checkout's, and an install prefix (bin, share/vorn/assets, libexec/vorn/qbsp).
class GamePaths : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = kel::test::make_temp_dir("game_paths");
        touch(m_dir / "checkout/Vorn/assets/Game.ini");
        touch(m_dir / "checkout/tools/map_compiler/qbsp");
        fs::create_directories(m_dir / "build/Vorn");
        // Through this link, an executable in build/Vorn reaches the checkout's assets, so the
        // case that starts in elsewhere with build/Vorn expects checkout/Vorn as the root.
        fs::create_directory_symlink(m_dir / "checkout/Vorn/assets", m_dir / "build/Vorn/assets");
        touch(m_dir / "prefix/share/vorn/assets/Game.ini");
        touch(m_dir / "prefix/libexec/vorn/qbsp");
        fs::create_directories(m_dir / "prefix/bin");
        fs::create_directories(m_dir / "elsewhere");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    static void touch(const fs::path& path) {
        fs::create_directories(path.parent_path());
        // Writes one line so that the file exists; the tests only look at where files are.
        std::ofstream(path) << "x\n";
    }
    // canonical resolves the symlink and any relative parts, so found and expected folders compare
    // equal however they are spelled; it throws if the path does not exist.
    fs::path real(const std::string& relative) const { return fs::canonical(m_dir / relative); }

    fs::path m_dir;
};

// SCOPED_TRACE labels each failure with the case's two folders, and the ASSERT_EQ on found versus
// not found ends the whole test at the first mismatch.
TEST_F(GamePaths, RootIsTheWorkingDirectoryThenBesideTheExecutableThenInstalled) {
    struct Case {
        const char* working_directory;
        const char* executable_folder;
        const char* root;  // nullptr: none found
        bool installed;
    };
    const Case cases[] = {
        // Today's way: started in Vorn/, wherever the executable is.
        {"checkout/Vorn", "build/Vorn", "checkout/Vorn", false},
        {"checkout/Vorn", "prefix/bin", "checkout/Vorn", false},
        // From any folder: the build's linked assets lead to the checkout.
        {"elsewhere", "build/Vorn", "checkout/Vorn", false},
        {"elsewhere", "prefix/bin", "prefix/share/vorn", true},
        {"prefix/bin", "prefix/bin", "prefix/share/vorn", true},
        {"prefix/share/vorn", "prefix/bin", "prefix/share/vorn", true},
        {"elsewhere", "elsewhere", nullptr, false},
        {"elsewhere", "", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.working_directory) + " / " + c.executable_folder);
        // An empty executable_folder becomes an empty path, meaning the executable's location is
        // unknown; with elsewhere as the working directory, no root may be found.
        const fs::path executable = *c.executable_folder ? m_dir / c.executable_folder : fs::path();
        const auto root = vorn::find_game_root(m_dir / c.working_directory, executable);
        ASSERT_EQ(root.has_value(), c.root != nullptr);
        if (!root) continue;
        EXPECT_EQ(fs::canonical(root->folder), real(c.root));
        EXPECT_EQ(root->installed, c.installed);
    }
}

TEST_F(GamePaths, MapToolsBesideTheCheckoutOrUnderThePrefix) {
    EXPECT_EQ(vorn::find_map_tools(m_dir / "checkout/Vorn", m_dir / "build/Vorn"),
              real("checkout/tools/map_compiler"));
    // Here the prefix root is passed already canonical, and the tools must come from
    // prefix/libexec/vorn, not from beside the executable in prefix/bin.
    EXPECT_EQ(vorn::find_map_tools(real("prefix/share/vorn"), m_dir / "prefix/bin"), real("prefix/libexec/vorn"));
    // Tools copied beside the executable.
    touch(m_dir / "elsewhere/qbsp");
    EXPECT_EQ(vorn::find_map_tools(m_dir / "nowhere", m_dir / "elsewhere"), real("elsewhere"));
    // Neither folder holds qbsp, so no folder is returned.
    EXPECT_FALSE(vorn::find_map_tools(m_dir / "nowhere", m_dir / "nowhere").has_value());
    EXPECT_FALSE(vorn::find_map_tools(m_dir / "nowhere", fs::path()).has_value());
}

}  // namespace
