#pragma once
// Profiler markers. KEL_PROFILE_SCOPE and KEL_PROFILE_FUNCTION time the rest of
// the enclosing block and report it to a process-wide sink; with no sink
// installed a marker costs one load and one well-predicted branch. The other
// markers compile to nothing; their names stay so instrumentation can return.
#include <atomic>
#include <cstdint>

namespace kel::profile {

// One finished scope: its name (the marker's string literal), the CPU time of
// the thread that ran it (CLOCK_THREAD_CPUTIME_ID) and its steady-clock time.
struct ScopeSample {
    const char* name;
    std::int64_t cpu_ns;
    std::int64_t wall_ns;
};

// Called on the thread that ran the scope, when the scope closes. Nested scopes
// report separately, inner before outer, each with its whole duration.
using Sink = void (*)(const ScopeSample& sample);

// Installs the sink (nullptr removes it). A scope reports to the sink that was
// installed when it opened; scopes already open when a sink is installed stay silent.
void set_sink(Sink sink);

namespace detail {
inline std::atomic<Sink> g_sink{nullptr};
}

class Scope {
public:
    explicit Scope(const char* name) : m_sink(detail::g_sink.load(std::memory_order_acquire)) {
        if (m_sink != nullptr) [[unlikely]] open(name);
    }
    ~Scope() {
        if (m_sink != nullptr) [[unlikely]] close();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    void open(const char* name);
    void close();

    Sink m_sink;
    const char* m_name = nullptr;
    std::int64_t m_cpu_start = 0;
    std::int64_t m_wall_start = 0;
};

}  // namespace kel::profile

#define KEL_PROFILE_CONCAT_INNER(a, b) a##b
#define KEL_PROFILE_CONCAT(a, b) KEL_PROFILE_CONCAT_INNER(a, b)

#define KEL_PROFILE_FRAME(name) ((void)0)
#define KEL_PROFILE_THREAD(name) ((void)0)
#define KEL_PROFILE_SCOPE(name) const ::kel::profile::Scope KEL_PROFILE_CONCAT(kel_profile_scope_, __LINE__)(name)
#define KEL_PROFILE_FUNCTION() KEL_PROFILE_SCOPE(__PRETTY_FUNCTION__)
#define KEL_PROFILE_TAG(name, value) ((void)0)
#define KEL_PROFILE_EVENT(name) ((void)0)
