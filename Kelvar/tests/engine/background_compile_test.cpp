// The background compile with the real map tools on small rooms.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <glm/geometric.hpp>

#include "kel/engine/background_compile.h"
#include "support/log_capture.h"
#include "support/map_source.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

using State = kel::BackgroundCompile::State;

// Reads the whole file as raw bytes so a compiled map can be compared byte for byte before and
// after a compile.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class BackgroundCompileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_tools = kel::test::source_dir() / "tools" / "map_compiler";
        // When any of the three tools is missing the test is skipped and m_dir stays empty, which
        // is why TearDown checks for that before removing anything.
        if (!fs::exists(m_tools / "qbsp") || !fs::exists(m_tools / "light") || !fs::exists(m_tools / "vis")) {
            GTEST_SKIP() << "map tools not built (targets qbsp, vis and light)";
        }
        m_dir = kel::test::make_temp_dir("background_compile");
        fs::copy_file(kel::test::source_dir() / "Vorn" / "assets" / "maps" / "start.wad", m_dir / "start.wad");
        m_source = m_dir / "room.map";
        m_compiled = m_dir / "room.bsp";
    }
    void TearDown() override {
        // Cancel runs first so no child process of a compile is left working in the directory
        // about to be removed.
        m_compile.cancel();
        if (!m_dir.empty()) fs::remove_all(m_dir);
    }

    // Each save overwrites room.map whole.
    void save(const std::string& text) { std::ofstream(m_source, std::ios::trunc) << text; }

    // Polls until the compile ends, as frames would.
    State run_to_end() {
        // Polls with no pause. The first state other than Running is the compile's outcome, and
        // that poll consumes it, so a following poll reports Idle.
        for (;;) {
            const State state = m_compile.poll();
            if (state != State::Running) return state;
        }
    }

    // Files the compile may leave beside the map that are not the map's own.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            const std::string name = entry.path().filename().string();
            // Names containing reload, and .prt and .pts files, count as temporary files that a
            // finished compile must not leave.
            if (name.find("reload") != std::string::npos || entry.path().extension() == ".prt" ||
                entry.path().extension() == ".pts") {
                found.push_back(name);
            }
        }
        return found;
    }

    fs::path m_tools, m_dir, m_source, m_compiled;
    kel::BackgroundCompile m_compile;
};

TEST_F(BackgroundCompileTest, AGoodSaveReplacesTheCompiledMapAndLeavesNoTemporaryFiles) {
    save(kel::test::sealed_room_source());
    m_compile.start(m_source.string(), m_tools.string());
    EXPECT_TRUE(m_compile.running()) << "the tools run as child processes; start returns at once";
    ASSERT_EQ(run_to_end(), State::Succeeded);
    EXPECT_EQ(m_compile.poll(), State::Idle) << "the outcome is reported once";
    EXPECT_EQ(m_compile.compiled_path(), m_compiled.string());
    EXPECT_GT(fs::file_size(m_compiled), 0u);
    EXPECT_TRUE(m_compile.problems().empty());
    // The message, and so front(), is evaluated only when the check fails, which is when the list
    // has at least one entry.
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();
}

TEST_F(BackgroundCompileTest, ABrokenSaveIsReportedWithItsLineAndTheCompiledMapStays) {
    save(kel::test::sealed_room_source());
    m_compile.start(m_source.string(), m_tools.string());
    ASSERT_EQ(run_to_end(), State::Succeeded);
    // The bytes of the good compile are kept to prove that every failing case below leaves the
    // compiled map untouched.
    const std::string good = read_file(m_compiled);

    const struct {
        const char* name;
        std::string source;
    } cases[] = {
        {"unclosed brush", "{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) wall 0 0 0 1 1\n"},
        {"stray text", kel::test::sealed_room_source() + "this is not a map\n"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        save(c.source);
        kel::test::LogCapture log;
        m_compile.start(m_source.string(), m_tools.string());
        EXPECT_EQ(run_to_end(), State::Failed);
        ASSERT_FALSE(m_compile.problems().empty());
        // Whatever the broken input, the last problem line must contain "error".
        EXPECT_NE(m_compile.problems().back().find("error"), std::string::npos) << m_compile.problems().back();
        EXPECT_EQ(read_file(m_compiled), good) << "a failed compile touched the compiled map";
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(BackgroundCompileTest, ParseErrorsNameTheSourceLine) {
    // The plane line of line 4 is cut short: qbsp meets the '}' of line 5.
    save("{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 1 0 0 )\n}\n}\n");
    m_compile.start(m_source.string(), m_tools.string());
    ASSERT_EQ(run_to_end(), State::Failed);
    std::string text;
    for (const std::string& line : m_compile.problems()) text += line + "\n";
    EXPECT_NE(text.find("room.map:5:"), std::string::npos) << text;
}

// The second start, made while the first compile runs, cancels it. The map that arrives carries
// the newer marker, and only one outcome is reported.
TEST_F(BackgroundCompileTest, ANewerStartCancelsTheRunningCompileAndOnlyItsMapArrives) {
    save(kel::test::sealed_room_source());
    m_compile.start(m_source.string(), m_tools.string());
    ASSERT_TRUE(m_compile.running());
    save(kel::test::sealed_room_source({}, "{\n\"classname\" \"info_null\"\n\"marker\" \"newer\"\n}\n"));
    m_compile.start(m_source.string(), m_tools.string());
    ASSERT_EQ(run_to_end(), State::Succeeded);
    EXPECT_NE(read_file(m_compiled).find("newer"), std::string::npos) << "the older save's map arrived";
    EXPECT_EQ(m_compile.poll(), State::Idle) << "the cancelled compile reported an outcome too";
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(BackgroundCompileTest, WaitingAndCancellingEndTheCompileOnTheSpot) {
    save(kel::test::sealed_room_source());
    m_compile.start(m_source.string(), m_tools.string());
    // wait blocks until the compile ends, yet the outcome is still held for the next poll.
    m_compile.wait();
    EXPECT_FALSE(m_compile.running());
    EXPECT_EQ(m_compile.poll(), State::Succeeded);
    const std::string good = read_file(m_compiled);

    save(kel::test::sealed_room_source(kel::test::box_brush({200, 200, 0}, {300, 300, 64})));
    m_compile.start(m_source.string(), m_tools.string());
    // Cancelling right after start ends the compile with no outcome, so poll reports Idle and the
    // earlier compiled map stays.
    m_compile.cancel();
    EXPECT_FALSE(m_compile.running());
    EXPECT_EQ(m_compile.poll(), State::Idle);
    EXPECT_EQ(read_file(m_compiled), good);
    EXPECT_TRUE(leftovers().empty());
}

// A leaking room gives a warning and a leak path of at least two points, running from inside the
// room (x below 500) to outside its open side (x above 512). The path must still be available
// after no .pts file remains.
TEST_F(BackgroundCompileTest, ALeakIsAWarningWithTheWayOutReadBeforeThePointFileGoes) {
    save(kel::test::leaking_room_source());
    m_compile.start(m_source.string(), m_tools.string());
    const State state = run_to_end();
    ASSERT_NE(state, State::Running);
    EXPECT_TRUE(m_compile.warned());
    ASSERT_GE(m_compile.leak_path().size(), 2u);
    const auto& path = m_compile.leak_path();
    EXPECT_TRUE(std::any_of(path.begin(), path.end(), [](const glm::vec3& p) { return p.x < 500.0f; }))
        << "the way does not start inside the room";
    EXPECT_TRUE(std::any_of(path.begin(), path.end(), [](const glm::vec3& p) { return p.x > 512.0f; }))
        << "the way does not leave by the open side";
    EXPECT_TRUE(leftovers().empty());

    // A sealed compile afterwards clears the leak path left by the previous one.
    save(kel::test::sealed_room_source());
    m_compile.start(m_source.string(), m_tools.string());
    ASSERT_EQ(run_to_end(), State::Succeeded);
    EXPECT_TRUE(m_compile.leak_path().empty()) << "a sealed map still has a way out";
}

TEST(BackgroundCompileTools, MissingToolsFailWithAMessageInsteadOfACrash) {
    const fs::path dir = kel::test::make_temp_dir("background_compile_no_tools");
    std::ofstream(dir / "room.map") << kel::test::sealed_room_source();
    kel::BackgroundCompile compile;
    kel::test::LogCapture log;
    // The tool directory does not exist, so the failure is already known at the first poll, with a
    // "Could not start" problem and no room.bsp.
    compile.start((dir / "room.map").string(), (dir / "nowhere").string());
    EXPECT_EQ(compile.poll(), State::Failed);
    ASSERT_FALSE(compile.problems().empty());
    EXPECT_NE(compile.problems().front().find("Could not start"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "room.bsp"));
    fs::remove_all(dir);
}

// Lines containing warning or error are kept in order. With neither, only the last non-empty line
// is kept, and empty output gives none. warned is set only when a warning line is present; an
// error alone leaves it false.
TEST(ToolProblemLines, ErrorsAndWarningsAreKeptElseTheLastLine) {
    const struct {
        const char* output;
        std::vector<std::string> lines;
        bool warned;
    } cases[] = {
        {"qbsp: 12 brushes\nqbsp: warning: line 7: brush skipped\nqbsp: error: line 9: no plane\nsummary\n",
         {"qbsp: warning: line 7: brush skipped", "qbsp: error: line 9: no plane"}, true},
        {"light: done\n\nlight: 3 faces\n", {"light: 3 faces"}, false},
        {"", {}, false},
        {"qbsp: error: leaked\n", {"qbsp: error: leaked"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        // warned starts as the opposite of the expected value, so the check proves the function
        // writes it in every case.
        bool warned = !c.warned;
        EXPECT_EQ(kel::tool_problem_lines(c.output, &warned), c.lines);
        EXPECT_EQ(warned, c.warned);
    }
}

}  // namespace
