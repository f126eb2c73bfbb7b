/*
 * Records which fuzz case is running so that a crash, abort, sanitizer death or time-limit alarm
 * can name it. The state lives in fixed static buffers that signal handlers can read.
 * install_case_guard is called once, then begin_case and end_case bracket each input, while
 * note_log_line and note_refusal keep the last log line current. On failure, report prints the
 * target, seed, replay command and last log line to stderr, then saves the input as
 * failure_dir/target-seed.bin; only the first report of the process is written.
 */
#include "case_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

// Present when a sanitizer runtime is linked in; weak so a plain build links too.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

#if defined(__SANITIZE_ADDRESS__)
#define FUZZ_SANITIZER_HANDLES_CRASHES 1
#else
#define FUZZ_SANITIZER_HANDLES_CRASHES 0
#endif

namespace fuzz {
namespace {

// Read from signal handlers: plain storage only.
char g_failure_dir[1024];
char g_target[32];
char g_last_log[512];
std::uint64_t g_seed = 0;
const Bytes* g_input = nullptr;
unsigned g_timeout = 0;
volatile sig_atomic_t g_reported = 0;

// Writes straight to descriptor 2 with write, which may be called from a signal handler.
void write_text(const char* text) {
    const ssize_t ignored = ::write(2, text, std::strlen(text));
    (void)ignored;
}

void report(const char* why) {
    // Does nothing outside a case or after a report has already gone out.
    if (g_reported || !g_input) return;
    g_reported = 1;
    char line[2048];
    char path[1200];
    // The seed is written as 16 hex digits, for example seed 42 becomes ...-000000000000002a.bin.
    std::snprintf(path, sizeof path, "%s/%s-%016" PRIx64 ".bin", g_failure_dir, g_target, g_seed);
    std::snprintf(line, sizeof line,
                  "\nfuzz_readers: FAILURE (%s) in target %s, case seed 0x%016" PRIx64
                  "\nfuzz_readers: replay with: fuzz_readers --target %s --replay 0x%016" PRIx64
                  "\nfuzz_readers: last engine log line: %s\nfuzz_readers: input saved to %s\n",
                  why, g_target, g_seed, g_target, g_seed, g_last_log[0] ? g_last_log : "(none)", path);
    write_text(line);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        const ssize_t ignored = ::write(fd, g_input->data(), g_input->size());
        (void)ignored;
        ::close(fd);
    }
}

void on_sanitizer_death() { report("sanitizer report above"); }

void on_signal(int signal_number) {
    report(signal_number == SIGALRM ? "time limit exceeded: endless loop or runaway work"
                                    : signal_number == SIGABRT ? "abort: sanitizer report above, failed requirement or uncaught exception"
                                                                : "fatal signal");
    // A timeout exits with status 3; any other signal is reset to its default and raised again, so
    // the process dies by that signal.
    if (signal_number == SIGALRM) ::_exit(3);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

}  // namespace

void install_case_guard(const std::string& failure_dir, unsigned timeout_seconds) {
    std::snprintf(g_failure_dir, sizeof g_failure_dir, "%s", failure_dir.c_str());
    g_timeout = timeout_seconds;
    // The weak symbol is null when no sanitizer runtime is linked.
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(on_sanitizer_death);
    for (int s : {SIGALRM, SIGABRT}) ::signal(s, on_signal);
    // Under AddressSanitizer its own handler reports crashes and then runs the death callback.
    if (!FUZZ_SANITIZER_HANDLES_CRASHES)
        for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(s, on_signal);
}

void begin_case(const char* target, std::uint64_t seed, const Bytes& input) {
    std::snprintf(g_target, sizeof g_target, "%s", target);
    g_seed = seed;
    g_input = &input;
    g_last_log[0] = '\0';
    // The alarm restarts for each case, so the limit applies per input.
    if (g_timeout) ::alarm(g_timeout);
}

void end_case() {
    if (g_timeout) ::alarm(0);
    // Clearing the input makes any crash after the case report nothing.
    g_input = nullptr;
}

void note_log_line(const char* text) { std::snprintf(g_last_log, sizeof g_last_log, "%s", text); }

bool g_verbose = false;

void set_verbose(bool verbose) { g_verbose = verbose; }

void note_refusal(const std::string& reason) {
    note_log_line(reason.c_str());
    if (g_verbose) std::fprintf(stderr, "[REFUSED] %s\n", reason.c_str());
}

}  // namespace fuzz
