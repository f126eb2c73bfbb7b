#include "kel/core/profile.h"

#include <time.h>

namespace kel::profile {
namespace {

std::int64_t nanoseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

void set_sink(Sink sink) { detail::g_sink.store(sink, std::memory_order_release); }

void Scope::open(const char* name) {
    m_name = name;
    m_wall_start = nanoseconds(CLOCK_MONOTONIC);
    m_cpu_start = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
}

void Scope::close() {
    // Read in the reverse order of open(), so each clock's interval encloses the other's reading.
    const std::int64_t cpu_end = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    const std::int64_t wall_end = nanoseconds(CLOCK_MONOTONIC);
    m_sink(ScopeSample{m_name, cpu_end - m_cpu_start, wall_end - m_wall_start});
}

}  // namespace kel::profile
