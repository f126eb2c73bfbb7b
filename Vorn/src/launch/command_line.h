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

// The usage text, one line per form, ending in a line feed.
std::string usage_text(const std::string& program);

}  // namespace vorn
