#pragma once
// The game's command line: `Vorn [--map PATH]`.
#include <string>
#include <vector>

namespace vorn {

struct CommandLine {
    std::string map;     // the map to play at once; empty: the usual start with the main menu
    bool help = false;   // --help / -h: print the usage and leave
    std::string error;   // why the arguments were refused; empty when they were understood
};

// Reads the arguments after the program's name.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// Why the map named on the command line cannot be played (it does not exist, or is neither a
// map source nor a compiled map); empty when it can.
std::string map_argument_problem(const std::string& path);

// The usage text, one line per form, ending in a line feed.
std::string usage_text(const std::string& program);

}  // namespace vorn
