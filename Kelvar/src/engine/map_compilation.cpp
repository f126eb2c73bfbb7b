/*
 * Turns a map source into a playable compiled map by running the external tools qbsp, vis and
 * light in turn from a tools folder, and supplies the process helpers they run on. compile_map
 * runs each tool through run_tool, which uses run_program, which uses spawn_program with a pipe on
 * the child's error output. The captured output is logged line by line, and its most telling line
 * goes into the caller's error text. path_lies_in tests whether a path falls inside a folder once
 * both are resolved.
 */
#include "kel/engine/map_compilation.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <utility>

#include "kel/core/log.h"

extern char** environ;

namespace kel {
namespace {

// An empty suffix always matches; a text shorter than the suffix never does.
bool ends_with(const std::string& text, const char* suffix) {
    const std::string s(suffix);
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// The tools take an argument that starts with '-' for an option (they know no
// "--"); "./" in front keeps a relative path a path.
std::string tool_path_argument(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

// Reads a pipe to its end.
std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        // End of file (0) or any error except EINTR ends the loop, and whatever was read so far is
        // returned; EINTR is retried.
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return text;
        }
    }
}

// The line a player can act on: the tool's last "error:" line, else its last line.
std::string failure_line(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    std::string last;
    std::string last_error;
    // Blank lines are skipped. For "x.map:3: error: bad brush" followed by "0 faces", the error
    // line wins; output with no lines gives an empty string.
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        last = line;
        if (line.find("error:") != std::string::npos) last_error = line;
    }
    return last_error.empty() ? last : last_error;
}

// Runs a tool with its error output captured; the output goes on to the log.
int run_tool(const std::string& program, const std::vector<std::string>& arguments, std::string& detail) {
    std::string output;
    // The status is the tool's exit code, or -1 if it could not start or did not exit normally.
    const int status = run_program(program, arguments, &output);
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) log(LOG_WARNING, line);
    }
    // detail is overwritten on every call, so it holds only this tool's line.
    detail = failure_line(output);
    return status;
}

void set_error(std::string* error, std::string text) {
    // A null pointer means the caller wants no message.
    if (error != nullptr) *error = std::move(text);
}

}  // namespace

// The suffix carries no dot, so a bare "map" also counts.
bool is_map_source_path(const std::string& path) { return ends_with(path, "map"); }
bool is_compiled_map_path(const std::string& path) { return ends_with(path, "bsp"); }

// Drops the last three characters: "maps/e1m1.map" gives "maps/e1m1.", to which callers append
// "map", "bsp" and others. A path shorter than three comes back whole.
std::string map_path_base(const std::string& path) {
    return path.size() < 3 ? path : path.substr(0, path.size() - 3);
}

bool path_lies_in(const std::string& path, const std::string& folder) {
    std::error_code error;
    // Both paths become absolute and weakly canonical, so links in the existing part resolve and
    // "." and ".." fold away. Any filesystem error makes the answer false.
    const std::filesystem::path inner = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    if (error) return false;
    const std::filesystem::path outer = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, error), error);
    if (error) return false;
    // Whole components: /opt/vorn-data does not lie in /opt/vorn.
    const std::filesystem::path folder_path = outer.has_filename() ? outer : outer.parent_path();
    auto inner_part = inner.begin();
    // Each folder component must equal the path's next component. The folder itself counts as
    // lying in itself, and a path that runs out first does not.
    for (const std::filesystem::path& part : folder_path) {
        if (inner_part == inner.end() || *inner_part != part) return false;
        ++inner_part;
    }
    return true;
}

// posix_spawn wants char* rather than const char*, so argv points into the copies in storage,
// which must outlive the spawn. Element 0 is the program, and the list ends with a null.
pid_t spawn_program(const std::string& program, const std::vector<std::string>& arguments, int* error_read_end) {
    std::vector<std::string> storage;
    storage.reserve(arguments.size() + 1);
    storage.push_back(program);
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The pipe is close-on-exec, but dup2 onto stderr gives the child a descriptor without that
    // flag, so the child keeps only fd 2.
    int pipe_ends[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (error_read_end != nullptr) {
        *error_read_end = -1;
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
            log_format(LOG_ERROR, "Could not start %s (no pipe, error %d)", program.c_str(), errno);
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
    }
    pid_t pid = 0;
    // posix_spawn does not search PATH, so program must be a path; the child inherits this
    // process's environment.
    const int spawn_error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent always drops its write end, so reading sees end of file once the child exits. On
    // failure the read end is closed too, and *error_read_end stays -1.
    if (error_read_end != nullptr) {
        ::close(pipe_ends[1]);
        if (spawn_error == 0) {
            *error_read_end = pipe_ends[0];
        } else {
            ::close(pipe_ends[0]);
        }
    }
    if (spawn_error != 0) {
        log_format(LOG_ERROR, "Could not start %s (error %d)", program.c_str(), spawn_error);
        return -1;
    }
    return pid;
}

int run_program(const std::string& program, const std::vector<std::string>& arguments, std::string* error_output) {
    int read_end = -1;
    // With no output wanted, no pipe is made and the child writes to this process's own stderr.
    const pid_t pid = spawn_program(program, arguments, error_output != nullptr ? &read_end : nullptr);
    if (pid < 0) {
        if (error_output != nullptr) error_output->clear();
        return -1;
    }
    if (error_output != nullptr) {
        // Read before waiting: a tool that fills the pipe would otherwise never end.
        *error_output = read_all(read_end);
        ::close(read_end);
    }
    int status = 0;
    // waitpid is retried after a signal interrupts it; any other failure gives -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A child killed by a signal gives -1, the same as a start failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool compile_map(const std::string& path, const std::string& tools_dir, std::string* error) {
    const std::string base = map_path_base(path);
    // A base starting with '-' gets "./" in front, so "-x.map" is passed as "./-x.map".
    const std::string source = tool_path_argument(base + "map");
    const std::string compiled = tool_path_argument(base + "bsp");

    std::string detail;
    // Any nonzero status, including -1 when qbsp could not start, ends the compile before vis and
    // light.
    if (run_tool(tools_dir + "/qbsp", {"-noverbose", source, compiled}, detail) != 0) {
        log(LOG_WARNING, "Something went wrong compiling the map");
        set_error(error, "Could not compile " + base + "map" + (detail.empty() ? "" : ": " + detail));
        return false;
    }
    // Visibility is an optimisation: without it the map still plays, drawn whole, so a failure
    // here is reported and the compile goes on. The fast mode keeps the round trip short.
    if (run_tool(tools_dir + "/vis", {"-fast", "-noverbose", compiled}, detail) != 0) {
        log(LOG_WARNING, "Something went wrong computing visibility for the map");
    }
    // A lighting failure fails the whole compile, but the file qbsp wrote is left on disk.
    if (run_tool(tools_dir + "/light", {compiled}, detail) != 0) {
        log(LOG_WARNING, "Something went wrong building lighting for the map");
        set_error(error, "Could not light " + base + "bsp" + (detail.empty() ? "" : ": " + detail));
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
