#pragma once
// Names the case that was running when the process dies (sanitizer report, crash,
// abort or a case running past its time limit) and saves its input for replay.
#include <cstdint>
#include <string>

#include "mutate.h"

namespace fuzz {

// Installs the sanitizer death callback and the signal handlers once. Failing inputs
// are written into `failure_dir`.
void install_case_guard(const std::string& failure_dir, unsigned timeout_seconds);

// Marks the start and the end of one case; the input must stay alive in between.
void begin_case(const char* target, std::uint64_t seed, const Bytes& input);
void end_case();

// The last line the engine logged during the current case (shown with a failure).
void note_log_line(const char* text);

// Why a tool refused the current input: kept like a log line, printed when verbose.
void note_refusal(const std::string& reason);
void set_verbose(bool verbose);

}  // namespace fuzz
