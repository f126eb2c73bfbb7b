/*
 * Compiles a map source in the background by running the qbsp, vis and light tools one after
 * another as child processes on a temporary output file. poll, called each frame, reads tool
 * output through a non-blocking pipe, reaps each finished tool and starts the next. end then logs
 * the output, extracts problem lines and any leak path, renames the temporary file onto the
 * compiled map on success and removes the temporaries. m_step is None whenever no tool runs, and a
 * finished result waits in m_finished until one poll reports it.
 */
#include "kel/engine/background_compile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "kel/core/log.h"
#include "kel/engine/map_compilation.h"
#include "kel/engine/point_file.h"

namespace kel {
namespace {

// The tools take an argument that starts with '-' for an option; "./" keeps a path a path.
std::string path_argument(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

bool names_problem(const std::string& line, const char* kind) { return line.find(kind) != std::string::npos; }

}  // namespace

// Keeps the lines that mention "warning" or "error" (case-sensitive). If none do, it keeps the
// last non-empty line, so a failure has something to show whenever there is output. Output
// "a\nb\n" gives just "b"; empty output gives an empty list.
std::vector<std::string> tool_problem_lines(const std::string& output, bool* warned) {
    std::vector<std::string> lines;
    std::string last;
    bool any_warning = false;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
        if (line.empty()) continue;
        last = line;
        const bool warning = names_problem(line, "warning");
        any_warning = any_warning || warning;
        if (warning || names_problem(line, "error")) lines.push_back(line);
    }
    if (warned != nullptr) *warned = any_warning;
    if (lines.empty() && !last.empty()) lines.push_back(last);
    return lines;
}

BackgroundCompile::~BackgroundCompile() { cancel(); }

void BackgroundCompile::start(const std::string& source_path, const std::string& tools_dir) {
    cancel();
    m_tools_dir = tools_dir;
    m_source = source_path;
    const std::string base = map_path_base(source_path);
    m_temporary = base + "reload.bsp";
    m_compiled = base + "bsp";
    m_output.clear();
    m_problems.clear();
    m_warned = false;
    m_leak_path.clear();
    m_finished = State::Idle;
    // A tool that cannot start ends the compile at once, and the result is kept in m_finished for
    // the next poll.
    if (!start_step(Step::Qbsp)) m_finished = end(false);
}

bool BackgroundCompile::start_step(Step step) {
    std::string tool;
    std::vector<std::string> arguments;
    switch (step) {
        case Step::Qbsp:
            tool = "qbsp";
            arguments = {"-noverbose", path_argument(m_source), path_argument(m_temporary)};
            break;
        case Step::Vis:
            tool = "vis";
            arguments = {"-fast", "-noverbose", path_argument(m_temporary)};
            break;
        case Step::Light:
            tool = "light";
            arguments = {path_argument(m_temporary)};
            break;
        case Step::None:
            return false;
    }
    m_step = step;
    m_pid = spawn_program(m_tools_dir + "/" + tool, arguments, &m_output_fd);
    if (m_pid < 0) {
        // The message joins the output, so it becomes the problem line when nothing else names a
        // warning or error.
        m_output += "Could not start " + m_tools_dir + "/" + tool + "\n";
        return false;
    }
    ::fcntl(m_output_fd, F_SETFL, ::fcntl(m_output_fd, F_GETFL) | O_NONBLOCK);
    return true;
}

void BackgroundCompile::drain_output() {
    if (m_output_fd < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_output_fd, buffer, sizeof(buffer));
        if (got > 0) {
            m_output.append(buffer, std::size_t(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            // End of file closes the pipe; an empty non-blocking pipe or another error returns
            // with it still open.
            if (got == 0) {
                ::close(m_output_fd);
                m_output_fd = -1;
            }
            return;
        }
    }
}

BackgroundCompile::State BackgroundCompile::poll() {
    // With no step running, the stored result is handed back once and reset, so Succeeded or
    // Failed is reported by a single poll.
    if (m_step == Step::None) {
        const State finished = m_finished;
        m_finished = State::Idle;
        return finished;
    }
    drain_output();
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR)) return State::Running;
    // The tool has ended: what it wrote last is in the pipe still.
    if (m_output_fd >= 0) {
        ::fcntl(m_output_fd, F_SETFL, ::fcntl(m_output_fd, F_GETFL) & ~O_NONBLOCK);
        drain_output();
    }
    // A tool killed by a signal, or a failed waitpid, counts as exit status -1, which is a
    // failure.
    const int exit_status = done == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_pid = -1;
    return finish_step(exit_status);
}

BackgroundCompile::State BackgroundCompile::finish_step(int status) {
    switch (m_step) {
        case Step::Qbsp:
            if (status != 0) return end(false);
            return start_step(Step::Vis) ? State::Running : end(false);
        case Step::Vis:
            // Without visibility the map still plays, drawn whole.
            if (status != 0) log(LOG_WARNING, "Something went wrong computing visibility for the map");
            return start_step(Step::Light) ? State::Running : end(false);
        case Step::Light:
            // Success of the whole compile rests on light's exit status.
            return end(status == 0);
        case Step::None:
            break;
    }
    return State::Idle;
}

BackgroundCompile::State BackgroundCompile::end(bool success) {
    m_step = Step::None;
    if (m_output_fd >= 0) ::close(m_output_fd);
    m_output_fd = -1;
    std::istringstream lines(m_output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) log(LOG_WARNING, line);
    }
    bool warned = false;
    m_problems = tool_problem_lines(m_output, &warned);
    m_warned = warned;
    // Read before the clean-up below removes it.
    m_leak_path = read_point_file(map_path_base(m_temporary) + "pts");
    if (success && std::rename(m_temporary.c_str(), m_compiled.c_str()) != 0) {
        log_format(LOG_ERROR, "Could not put the compiled map in place as %s (error %d)", m_compiled.c_str(), errno);
        m_problems.push_back("Could not replace " + m_compiled);
        success = false;
    }
    if (success) {
        // A clean success leaves no problems to show; warnings are kept even when the compile
        // worked.
        if (!warned) m_problems.clear();
        log_format(LOG_INFO, "map compiled in the background: %s", m_compiled.c_str());
    } else {
        log_format(LOG_WARNING, "The background compile of %s failed", m_source.c_str());
    }
    remove_temporary_files();
    return success ? State::Succeeded : State::Failed;
}

void BackgroundCompile::wait() {
    while (m_step != Step::None) {
        if (m_output_fd >= 0) {
            ::fcntl(m_output_fd, F_SETFL, ::fcntl(m_output_fd, F_GETFL) & ~O_NONBLOCK);
            drain_output();
        }
        int status = 0;
        pid_t done = -1;
        do {
            done = ::waitpid(m_pid, &status, 0);
        } while (done < 0 && errno == EINTR);
        m_pid = -1;
        const int exit_status = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // finish_step may start the next tool, so the loop runs until the last step ends; the
        // result is stored for the next poll to report.
        m_finished = finish_step(exit_status);
    }
}

void BackgroundCompile::cancel() {
    // Cancelling while idle does nothing, so start and the destructor can call this at any time.
    if (m_step == Step::None) return;
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    m_pid = -1;
    m_step = Step::None;
    if (m_output_fd >= 0) ::close(m_output_fd);
    m_output_fd = -1;
    // A result not yet reported by poll is dropped too.
    m_finished = State::Idle;
    remove_temporary_files();
    log_format(LOG_INFO, "The background compile of %s was cancelled", m_source.c_str());
}

void BackgroundCompile::remove_temporary_files() const {
    const std::string base = map_path_base(m_temporary);
    // Failed unlinks, such as for files the tools never wrote, are ignored.
    for (const char* extension : {"bsp", "prt", "pts", "log", "minlight"}) ::unlink((base + extension).c_str());
}

}  // namespace kel
