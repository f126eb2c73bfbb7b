#include "kel/engine/map_compilation.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "kel/core/log.h"

extern char** environ;

namespace kel {
namespace {

bool ends_with(const std::string& text, const char* suffix) {
    const std::string s(suffix);
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// The tools take an argument that starts with '-' for an option (they know no
// "--"); "./" in front keeps a relative path a path.
std::string tool_path_argument(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

}  // namespace

bool is_map_source_path(const std::string& path) { return ends_with(path, "map"); }
bool is_compiled_map_path(const std::string& path) { return ends_with(path, "bsp"); }

std::string map_path_base(const std::string& path) {
    return path.size() < 3 ? path : path.substr(0, path.size() - 3);
}

int run_program(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> storage;
    storage.reserve(arguments.size() + 1);
    storage.push_back(program);
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawn_error = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (spawn_error != 0) {
        log_format(LOG_ERROR, "Could not start %s (error %d)", program.c_str(), spawn_error);
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool compile_map(const std::string& path, const std::string& tools_dir) {
    const std::string base = map_path_base(path);
    const std::string source = tool_path_argument(base + "map");
    const std::string compiled = tool_path_argument(base + "bsp");

    if (run_program(tools_dir + "/qbsp", {"-noverbose", source, compiled}) != 0) {
        log(LOG_WARNING, "Something went wrong compiling the map");
        return false;
    }
    // Visibility is an optimisation: without it the map still plays, drawn whole, so a failure
    // here is reported and the compile goes on. The fast mode keeps the round trip short.
    if (run_program(tools_dir + "/vis", {"-fast", "-noverbose", compiled}) != 0) {
        log(LOG_WARNING, "Something went wrong computing visibility for the map");
    }
    if (run_program(tools_dir + "/light", {compiled}) != 0) {
        log(LOG_WARNING, "Something went wrong building lighting for the map");
        return false;
    }
    // Companion files; missing ones are fine.
    ::unlink((base + "pts").c_str());
    ::unlink((base + "log").c_str());
    ::unlink((base + "prt").c_str());
    log(LOG_INFO, "map compiled");
    return true;
}

}  // namespace kel
