#pragma once
// Runs a program as the editor or a designer would, in a given folder, and collects what it said.
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editor_files.h"

namespace editor {

struct CommandResult {
    int status = -1;  // the exit status, -1 when the program did not exit normally
    std::string out, err;
};

inline std::string shell_quoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline CommandResult run_command(const std::vector<std::string>& args, const fs::path& cwd) {
    const fs::path scratch = make_temp_dir("editor_command");
    std::string line = "cd " + shell_quoted(cwd.string()) + " &&";
    for (const std::string& a : args) line += " " + shell_quoted(a);
    line += " > " + shell_quoted((scratch / "out").string()) + " 2> " + shell_quoted((scratch / "err").string());
    CommandResult result;
    const int raw = std::system(line.c_str());
    result.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = read_file(scratch / "out");
    result.err = read_file(scratch / "err");
    fs::remove_all(scratch);
    return result;
}

}  // namespace editor
