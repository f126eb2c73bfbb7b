#pragma once
// Engine-wide logging. Lines go to stderr as "[LEVEL] text"; tests can install a
// sink to capture them instead.
#include <functional>
#include <string_view>

namespace kel {

enum LogLevel : int {
    LOG_INFO = 0,
    LOG_WARNING = 1,
    LOG_ERROR = 2,
};

// Receives every logged line: its level and its text without the level prefix.
using LogSink = std::function<void(int level, std::string_view text)>;

// Logs a text at a level (0 info, 1 warning, 2 error).
void log(int level, std::string_view text);

// Logs a printf-style formatted text at a level.
void log_format(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Replaces the sink; an empty sink restores the default (stderr). Returns the previous sink.
LogSink set_log_sink(LogSink sink);

// The prefix written in front of a line of this level, e.g. "[WARNING]".
std::string_view log_level_prefix(int level);

}  // namespace kel
