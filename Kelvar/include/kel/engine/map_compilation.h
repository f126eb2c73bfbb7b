#pragma once
// Compiling a map source with the external map tools, and the path rules of map switching.
#include <sys/types.h>

#include <string>
#include <vector>

namespace kel {

// Tools folder relative to the working directory.
inline constexpr const char* kMapToolsDir = "../tools/map_compiler";

// A path is classified by its last three characters, case-sensitively.
bool is_map_source_path(const std::string& path);    // ends in "map"
bool is_compiled_map_path(const std::string& path);  // ends in "bsp"
// The path without its last three characters (the whole path when shorter).
std::string map_path_base(const std::string& path);

// Whether `path` names something inside `folder` (both taken from the working directory
// when relative; symbolic links resolved as far as they exist).
bool path_lies_in(const std::string& path, const std::string& folder);

// Starts a program with an argument vector (no shell) and returns at once with its
// process id, or -1 (logged) when it could not be started. With `error_read_end`, the
// program's error stream goes to a pipe whose read end is stored there (the caller
// closes it); otherwise it is inherited.
pid_t spawn_program(const std::string& program, const std::vector<std::string>& arguments, int* error_read_end);

// Runs a program with an argument vector (no shell) and waits for it. Returns its
// exit status, or -1 when it could not be started or did not exit normally. With
// `error_output`, the program's error stream is captured there instead of inherited.
int run_program(const std::string& program, const std::vector<std::string>& arguments,
                std::string* error_output = nullptr);

// Compiles base+"map" into base+"bsp" with qbsp, adds visibility with vis (fast mode; a
// failure there is logged and the compile goes on), lights it with light, removes the
// companion ".pts" / ".log" / ".prt" files. Logs the outcome (the tools' error output goes
// to the log too); true on success. On failure `error`, when given, receives one line
// naming the source and the tool's own complaint, fit to be shown to the player.
bool compile_map(const std::string& path, const std::string& tools_dir = kMapToolsDir, std::string* error = nullptr);

}  // namespace kel
