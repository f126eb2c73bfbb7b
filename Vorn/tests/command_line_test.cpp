/*
 * Tests the argument reader and its helpers. parse_command_line turns an argument list into a
 * CommandLine whose map, help and error fields are checked against a table of rows.
 * map_argument_problem checks a path against files made on disk. usage_text builds the help text.
 * Each row runs under SCOPED_TRACE, so a failing row names its arguments.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launch/command_line.h"
#include "support/test_paths.h"

namespace {

TEST(CommandLine, ReadsTheMapOptionAndRefusesEverythingElse) {
    struct Case {
        std::vector<std::string> arguments;
        std::string map;
        bool help;
        std::string error;  // a part of the refusal; empty: accepted
    };
    // A value after --map is taken whole even when it starts with dashes, and -h counts as help.
    // Names are matched case by case, so --MAP is refused. Giving --map twice is refused with a
    // message containing "once".
    const Case cases[] = {
        {{}, "", false, ""},
        {{"--map", "maps/a.map"}, "maps/a.map", false, ""},
        {{"--map=/tmp/b.bsp"}, "/tmp/b.bsp", false, ""},
        {{"--map", "--odd-name.map"}, "--odd-name.map", false, ""},
        {{"--help"}, "", true, ""},
        {{"-h", "--map", "a.map"}, "a.map", true, ""},
        {{"--map"}, "", false, "needs the path"},
        {{"--map="}, "", false, "needs the path"},
        {{"--map", "a.map", "--map", "b.map"}, "", false, "once"},
        {{"--fly"}, "", false, "unknown argument \"--fly\""},
        {{"a.map"}, "", false, "unknown argument \"a.map\""},
        {{"--map", "a.map", "-x"}, "", false, "unknown argument \"-x\""},
        {{"--MAP", "a.map"}, "", false, "unknown argument"},
    };
    for (const Case& c : cases) {
        std::string joined;
        // Joins the arguments for the trace, for example {"--map", "a.map"} gives "--map a.map "
        // with a trailing space.
        for (const std::string& argument : c.arguments) joined += argument + " ";
        SCOPED_TRACE(joined);
        const vorn::CommandLine line = vorn::parse_command_line(c.arguments);
        if (c.error.empty()) {
            EXPECT_EQ(line.error, "");
            EXPECT_EQ(line.map, c.map);
            EXPECT_EQ(line.help, c.help);
        } else {
            // Only a substring of the refusal is required. The map must stay empty even when a
            // valid --map came before the bad argument, as in the "-x" row.
            EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
            EXPECT_EQ(line.map, "") << "a refused line names no map";
        }
    }
}

TEST(CommandLine, TheMapMustExistAndBeASourceOrACompiledMap) {
    const std::filesystem::path dir = kel::test::make_temp_dir("command_line");
    // Each file gets one line of content, so every case but the missing one exists on disk.
    for (const char* name : {"a.map", "b.bsp", "notes.txt", "c.MAP"}) std::ofstream(dir / name) << "x\n";
    // A directory with a map name must be reported as "does not exist", like a missing path; c.MAP
    // shows that the extension check is case sensitive.
    std::filesystem::create_directory(dir / "folder.map");
    struct Case { const char* name; const char* problem; };
    const Case cases[] = {
        {"a.map", ""},
        {"b.bsp", ""},
        {"missing.map", "does not exist"},
        {"folder.map", "does not exist"},
        {"notes.txt", "is not a map source"},
        {"c.MAP", "is not a map source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = vorn::map_argument_problem((dir / c.name).string());
        // An empty expected problem means the path must be accepted with an empty string.
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, UsageNamesTheProgramAndTheMapOption) {
    const std::string usage = vorn::usage_text("Vorn");
    // rfind with position 0 checks that the text starts with the usage line.
    EXPECT_EQ(usage.rfind("usage: Vorn [--map PATH]\n", 0), 0u) << usage;
    EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
