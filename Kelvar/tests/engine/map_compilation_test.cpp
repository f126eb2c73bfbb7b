/*
 * Tests compile_map, which runs qbsp, vis and light from a given tools folder for a .map or .bsp
 * path. It also tests the helpers that classify map paths and decide whether a path lies in a
 * folder. The fixture writes shell scripts that log each call to calls.txt and fail on demand when
 * a .status file exists. Tests read back calls.txt, the files left beside the map, the captured
 * log and the error text compile_map fills in. One test uses the project's own built tools and is
 * skipped when they are absent.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kel/engine/map_compilation.h"
#include "support/bsp_writer.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Returns an empty string when the file cannot be opened, e.g. calls.txt when no tool ran.
std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fake map tools: each appends its name and arguments to calls.txt and exits with
// the status written in <name>.status (0 when absent). qbsp also leaves companion files.
class MapCompilation : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = kel::test::make_temp_dir("mapc");
        m_tools = m_dir / "tools";
        fs::create_directories(m_tools);
        // ${3%bsp} strips the trailing "bsp" from the output path, so a.bsp leaves a.pts, a.log
        // and a.prt beside it; echo then creates a.bsp itself.
        write_tool("qbsp", "touch \"${3%bsp}pts\" \"${3%bsp}log\" \"${3%bsp}prt\"; echo x > \"$3\"\n");
        write_tool("vis", "");
        write_tool("light", "");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void write_tool(const std::string& name, const std::string& body) {
        const fs::path path = m_tools / name;
        std::ofstream out(path);
        // The call is logged and the body runs before the status check, so a failing tool still
        // appears in calls.txt and a failing qbsp has still written its output.
        out << "#!/bin/sh\n"
            << "echo \"" << name << " $*\" >> \"" << (m_dir / "calls.txt").string() << "\"\n"
            << body
            << "status_file=\"" << (m_tools / name).string() << ".status\"\n"
            // A failing tool complains at length (more than a pipe holds), then names the error.
            << "if [ -f \"$status_file\" ]; then\n"
            << "  yes \"" << name << ": warning: noise\" | head -n 5000 >&2\n"
            << "  echo \"" << name << ": error: broken at line 2\" >&2\n"
            << "  echo \"" << name << ": 1 brush skipped\" >&2\n"
            << "  exit $(cat \"$status_file\")\n"
            << "fi\n"
            << "exit 0\n";
        out.close();
        ::chmod(path.c_str(), 0755);
    }
    // Status 3: the script prints its stderr lines and exits with this non-zero value.
    void fail_tool(const std::string& name) { std::ofstream(m_tools / (name + ".status")) << 3; }
    std::string calls() const { return read_file(m_dir / "calls.txt"); }

    fs::path m_dir, m_tools;
};

TEST_F(MapCompilation, RunsTheToolsInOrderAndRemovesCompanionFiles) {
    // base ends in ".", so appending map, bsp, pts and the rest forms the file names.
    const std::string base = (m_dir / "a.").string();
    kel::test::LogCapture capture;
    EXPECT_TRUE(kel::compile_map(base + "map", m_tools.string()));
    EXPECT_EQ(calls(), "qbsp -noverbose " + base + "map " + base + "bsp\nvis -fast -noverbose " + base +
                           "bsp\nlight " + base + "bsp\n");
    EXPECT_TRUE(fs::exists(base + "bsp"));
    // The companion files qbsp left are removed after the compile, while the .bsp stays.
    EXPECT_FALSE(fs::exists(base + "pts"));
    EXPECT_FALSE(fs::exists(base + "log"));
    EXPECT_FALSE(fs::exists(base + "prt"));
    EXPECT_EQ(capture.count(kel::LOG_INFO, "map compiled"), 1);
}

TEST_F(MapCompilation, CompiledPathRecompilesItsSource) {
    const std::string base = (m_dir / "b.").string();
    // A .bsp path is mapped back to its .map source. The source need not exist, since the fake
    // qbsp never reads it.
    EXPECT_TRUE(kel::compile_map(base + "bsp", m_tools.string()));
    EXPECT_EQ(calls().rfind("qbsp -noverbose " + base + "map " + base + "bsp\n", 0), 0u);
}

// qbsp and light failures stop the compile; a vis failure only leaves the map without
// visibility, so light still runs and the compile succeeds.
TEST_F(MapCompilation, ToolFailuresAreReported) {
    struct Case { const char* failing; const char* message; const char* expected_calls; bool compiled; const char* error; };
    const std::string base = (m_dir / "c.").string();
    const Case cases[] = {
        {"qbsp", "Something went wrong compiling the map", "qbsp", false, "Could not compile "},
        {"vis", "Something went wrong computing visibility for the map", "qbsp vis light", true, ""},
        {"light", "Something went wrong building lighting for the map", "qbsp vis light", false, "Could not light "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        // Both the call log and every status file are reset, so each case fails only its own tool.
        fs::remove(m_dir / "calls.txt");
        for (const char* tool : {"qbsp", "vis", "light"}) fs::remove(m_tools / (std::string(tool) + ".status"));
        fail_tool(c.failing);
        kel::test::LogCapture capture;
        std::string error;
        EXPECT_EQ(kel::compile_map((m_dir / "c.map").string(), m_tools.string(), &error), c.compiled);
        EXPECT_EQ(capture.count(kel::LOG_WARNING, c.message), 1);
        // The player reads the tool's error line; the log keeps all it said.
        if (!c.compiled) {
            const std::string file = base + (std::string(c.failing) == "qbsp" ? "map" : "bsp");
            EXPECT_EQ(error, c.error + file + ": " + c.failing + ": error: broken at line 2");
        }
        // All 5000 noise lines reach the log as warnings, so the tool's output is read in full.
        EXPECT_EQ(capture.count(kel::LOG_WARNING, std::string(c.failing) + ": warning: noise"), 5000);
        EXPECT_EQ(capture.count(kel::LOG_WARNING, std::string(c.failing) + ": 1 brush skipped"), 1);
        EXPECT_EQ(capture.count("map compiled"), c.compiled ? 1 : 0);
        std::string names;
        std::istringstream lines(calls());
        // Keeps the first word of each calls.txt line: "qbsp" alone when qbsp fails, and all three
        // names when vis or light fails.
        for (std::string line; std::getline(lines, line);) names += (names.empty() ? "" : " ") + line.substr(0, line.find(' '));
        EXPECT_EQ(names, c.expected_calls);
    }
}

TEST_F(MapCompilation, PathsWithShellCharactersAreNeverInterpreted) {
    // If the path went through a shell, "touch pwned" would create a file in m_dir or the working
    // directory. Neither may appear, and the .bsp must exist under the literal name.
    const std::string base = (m_dir / "x; touch pwned; .").string();
    EXPECT_TRUE(kel::compile_map(base + "map", m_tools.string()));
    EXPECT_FALSE(fs::exists(m_dir / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_TRUE(fs::exists(base + "bsp"));
}

// A relative path that starts with '-' reaches the tools as a path, not an option.
TEST_F(MapCompilation, PathsStartingWithADashReachTheToolsAsPaths) {
    kel::test::ScopedWorkingDirectory cwd(m_dir);
    EXPECT_TRUE(kel::compile_map("-x.map", m_tools.string()));
    // The relative path gains a ./ prefix so no tool reads it as an option, while the output is
    // still named -x.bsp.
    EXPECT_EQ(calls(), "qbsp -noverbose ./-x.map ./-x.bsp\nvis -fast -noverbose ./-x.bsp\nlight ./-x.bsp\n");
    EXPECT_TRUE(fs::exists(m_dir / "-x.bsp"));
    EXPECT_FALSE(fs::exists(m_dir / "-x.pts")) << "companion files are still removed";
}

// The same with our own map tools: a source named "-empty.map" compiles.
TEST(MapCompilationWithOurTools, ADashNamedSourceIsCompiled) {
    const fs::path tools = kel::test::source_dir() / "tools" / "map_compiler";
    for (const char* tool : {"qbsp", "vis", "light"})
        if (!fs::exists(tools / tool)) GTEST_SKIP() << "map tools not built";
    const fs::path dir = kel::test::make_temp_dir("dash_map");
    {
        // The inner scope restores the working directory before remove_all deletes the folder.
        kel::test::ScopedWorkingDirectory cwd(dir);
        // A source holding only a worldspawn entity.
        std::ofstream("-empty.map") << "{\n\"classname\" \"worldspawn\"\n}\n";
        kel::test::LogCapture log;
        EXPECT_TRUE(kel::compile_map("-empty.map", tools.string()));
        EXPECT_TRUE(fs::exists(dir / "-empty.bsp"));
    }
    fs::remove_all(dir);
}

TEST_F(MapCompilation, MissingToolIsAFailedCompile) {
    kel::test::LogCapture capture;
    // A tools folder that does not exist fails at the qbsp step with its usual warning.
    EXPECT_FALSE(kel::compile_map((m_dir / "d.map").string(), (m_dir / "nowhere").string()));
    EXPECT_EQ(capture.count(kel::LOG_WARNING, "Something went wrong compiling the map"), 1);
}

TEST(MapPaths, ClassifiedByTheirLastThreeCharacters) {
    struct Case { const char* path; bool source; bool compiled; const char* base; };
    // The base drops the last three characters whenever there are at least three, whether or not
    // they match a suffix: "aMAP" gives "assets/maps/a", "dir.map/x" gives "dir.ma", and "ab"
    // stays whole. The suffix checks are case-sensitive and look only at the end.
    const Case cases[] = {
        {"assets/maps/a.map", true, false, "assets/maps/a."},
        {"assets/maps/a.bsp", false, true, "assets/maps/a."},
        {"assets/maps/aMAP", false, false, "assets/maps/a"},
        {"bsp", false, true, ""},
        {"ab", false, false, "ab"},
        {"dir.map/x", false, false, "dir.ma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(kel::is_map_source_path(c.path), c.source);
        EXPECT_EQ(kel::is_compiled_map_path(c.path), c.compiled);
        EXPECT_EQ(kel::map_path_base(c.path), c.base);
    }
}

// Relative paths are taken from the working directory; components compare whole.
TEST(MapPaths, LieInAFolderByWholeComponents) {
    const fs::path dir = kel::test::make_temp_dir("lies_in");
    fs::create_directories(dir / "share/vorn/assets/maps");
    fs::create_symlink(dir / "share/vorn", dir / "link");
    struct Case { std::string path; std::string folder; bool inside; };
    // new.map does not exist yet still counts as inside, and vorn-data shares a prefix but not a
    // component. A ".." step leaving vorn and a symlink into it are both resolved before
    // comparing.
    const Case cases[] = {
        {(dir / "share/vorn/assets/maps/a.map").string(), (dir / "share/vorn").string(), true},
        {(dir / "share/vorn/assets/maps/new.map").string(), (dir / "share/vorn/").string(), true},
        {(dir / "share/vorn").string(), (dir / "share/vorn").string(), true},
        {(dir / "share/vorn-data/a.map").string(), (dir / "share/vorn").string(), false},
        {(dir / "share/vorn/../a.map").string(), (dir / "share/vorn").string(), false},
        {(dir / "link/assets/maps/a.map").string(), (dir / "share/vorn").string(), true},
        {(dir / "share/a.map").string(), (dir / "share/vorn").string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " in " + c.folder);
        EXPECT_EQ(kel::path_lies_in(c.path, c.folder), c.inside);
    }
    {
        // Relative paths on either side are taken from share/: vorn/assets/maps/a.map lies in
        // share/vorn, while share/a.map does not lie in share/vorn.
        kel::test::ScopedWorkingDirectory inside(dir / "share");
        EXPECT_TRUE(kel::path_lies_in("vorn/assets/maps/a.map", dir / "share/vorn"));
        EXPECT_FALSE(kel::path_lies_in("a.map", "vorn"));
    }
    fs::remove_all(dir);
}

}  // namespace
