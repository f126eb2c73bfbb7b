#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch/command_line.h"

namespace {

TEST(CommandLine, ReadsTheMapOptionAndRefusesEverythingElse) {
    struct Case {
        std::vector<std::string> arguments;
        std::string map;
        bool help;
        std::string error;  // a part of the refusal; empty: accepted
    };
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
        for (const std::string& argument : c.arguments) joined += argument + " ";
        SCOPED_TRACE(joined);
        const vorn::CommandLine line = vorn::parse_command_line(c.arguments);
        if (c.error.empty()) {
            EXPECT_EQ(line.error, "");
            EXPECT_EQ(line.map, c.map);
            EXPECT_EQ(line.help, c.help);
        } else {
            EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
            EXPECT_EQ(line.map, "") << "a refused line names no map";
        }
    }
}

TEST(CommandLine, UsageNamesTheProgramAndTheMapOption) {
    const std::string usage = vorn::usage_text("Vorn");
    EXPECT_EQ(usage.rfind("usage: Vorn [--map PATH]\n", 0), 0u) << usage;
    EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
