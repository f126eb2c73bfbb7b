/*
 * Turns the arguments after the program name into a CommandLine, checks that a named map is a file
 * with a map extension, and builds the usage text. Parsing stops at the first refused argument and
 * returns a fresh record holding only the error, so an earlier --help is dropped and callers check
 * error first.
 */
#include "launch/command_line.h"

#include <filesystem>
#include <system_error>

#include "kel/engine/map_compilation.h"

namespace vorn {
namespace {

constexpr const char* kMapOption = "--map";

CommandLine refused(std::string reason) {
    CommandLine line;
    line.error = std::move(reason);
    return line;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool map_given = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string value;
        if (argument == "--help" || argument == "-h") {
            line.help = true;
            continue;
        }
        if (argument == kMapOption) {
            // A bare --map as the last argument has no value; ++i below consumes the value so it
            // is not read as an argument.
            if (i + 1 == arguments.size()) return refused("--map needs the path of a map");
            value = arguments[++i];
        } else if (argument.rfind(std::string(kMapOption) + "=", 0) == 0) {
            value = argument.substr(std::string(kMapOption).size() + 1);
        } else {
            return refused("unknown argument \"" + argument + "\"");
        }
        // Both forms count toward one map, so "--map a --map=b" is refused.
        if (map_given) return refused("--map may be given once");
        if (value.empty()) return refused("--map needs the path of a map");
        map_given = true;
        line.map = value;
    }
    return line;
}

std::string map_argument_problem(const std::string& path) {
    std::error_code error;
    // The error_code overload turns an unreadable path into false instead of an exception.
    if (!std::filesystem::is_regular_file(path, error)) return "The map " + path + " does not exist";
    if (!kel::is_map_source_path(path) && !kel::is_compiled_map_path(path)) {
        return "The map " + path + " is not a map source (.map) or a compiled map (.bsp)";
    }
    return {};
}

std::string usage_text(const std::string& program) {
    return "usage: " + program + " [--map PATH]\n"
           "  --map PATH  play that map at once: a source (.map), compiled beside itself, or a\n"
           "              compiled map (.bsp); a relative path is taken from the current folder\n"
           "  --help      show this text\n";
}

}  // namespace vorn
