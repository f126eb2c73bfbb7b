#pragma once
// Compiles a map source while the game keeps running: qbsp, vis (fast) and light run
// one after another as child processes, polled without blocking. They write to a
// temporary name beside the map, "<name>.reload.bsp", which replaces the compiled map
// only when every step has succeeded; so another compile of the same map never meets
// a half-written file.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace kel {

class BackgroundCompile {
public:
    enum class State { Idle, Running, Succeeded, Failed };

    BackgroundCompile() = default;
    ~BackgroundCompile();
    BackgroundCompile(const BackgroundCompile&) = delete;
    BackgroundCompile& operator=(const BackgroundCompile&) = delete;

    // Starts compiling `source_path` (a ".map") with the tools in `tools_dir`; a
    // compile still running is cancelled first.
    void start(const std::string& source_path, const std::string& tools_dir);
    // Moves the compile on without blocking; Succeeded and Failed are returned once,
    // by the poll that sees the end, and the state is Idle afterwards.
    State poll();
    // Waits for the running compile to end; its outcome is then returned by poll().
    void wait();
    // Stops the running compile (its tool is killed) and removes its files.
    void cancel();
    bool running() const { return m_step != Step::None; }

    // The compiled map the last success wrote.
    const std::string& compiled_path() const { return m_compiled; }
    // Lines of the tools' output that name an error or a warning, of the last
    // compile that ended (when a failing tool named none: its last line).
    const std::vector<std::string>& problems() const { return m_problems; }
    // Whether the last compile that ended printed a warning.
    bool warned() const { return m_warned; }
    // The way out of the map qbsp found when the last compile that ended leaked;
    // empty when it did not leak.
    const std::vector<glm::vec3>& leak_path() const { return m_leak_path; }

private:
    enum class Step { None, Qbsp, Vis, Light };

    // Starts the tool of `step`; false when it could not be started.
    bool start_step(Step step);
    // Reads what the running tool wrote so far.
    void drain_output();
    // The running tool ended with `status`: the next step, or the end.
    State finish_step(int status);
    State end(bool success);
    void remove_temporary_files() const;

    std::string m_tools_dir;
    std::string m_source;
    std::string m_temporary;
    std::string m_compiled;
    Step m_step = Step::None;
    pid_t m_pid = -1;
    int m_output_fd = -1;
    std::string m_output;
    std::vector<std::string> m_problems;
    bool m_warned = false;
    std::vector<glm::vec3> m_leak_path;
    State m_finished = State::Idle;
};

// The lines of a tool's output a designer must see: those naming an error or a
// warning; when there are none, the last non-empty line.
std::vector<std::string> tool_problem_lines(const std::string& output, bool* warned);

}  // namespace kel
