/*
 * Sends log lines to a replaceable sink, or to stderr with a level prefix when no sink is set. It
 * also formats printf-style messages and aborts on failed requirements. The sink is a
 * function-local static, so it exists at first use. set_log_sink returns the previous sink so a
 * caller can put it back.
 */
#include "kel/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kel/core/require.h"

namespace kel {
namespace {

LogSink& current_sink() {
    // An empty sink means lines go to stderr.
    static LogSink sink;
    return sink;
}

void write_line(int level, std::string_view text) {
    if (const LogSink& sink = current_sink()) {
        sink(level, text);
        return;
    }
    const std::string_view prefix = log_level_prefix(level);
    std::fprintf(stderr, "%.*s %.*s\n", static_cast<int>(prefix.size()), prefix.data(),
                 static_cast<int>(text.size()), text.data());
}

}  // namespace

std::string_view log_level_prefix(int level) {
    switch (level) {
        case LOG_INFO: return "[INFO]";
        case LOG_WARNING: return "[WARNING]";
        case LOG_ERROR: return "[ERROR]";
        // Unknown levels still get a prefix.
        default: return "[LOG]";
    }
}

void log(int level, std::string_view text) { write_line(level, text); }

void log_format(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The length is measured on a copy, since formatting consumes the va_list. The length excludes
    // the terminator: "%d items" with 12 gives 8, so the buffer holds 9.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        va_end(args);
        // If formatting fails, the raw format string is logged instead.
        write_line(level, format);
        return;
    }
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    write_line(level, std::string_view(buffer.data(), static_cast<size_t>(length)));
}

LogSink set_log_sink(LogSink sink) {
    LogSink previous = std::move(current_sink());
    current_sink() = std::move(sink);
    return previous;
}

void requirement_failed(const char* condition, const char* file, int line) {
    // Straight to stderr: a capturing sink must not swallow the reason for an abort.
    std::fprintf(stderr, "[ERROR] Requirement failed: %s (%s:%d)\n", condition, file, line);
    // Flushed before abort so the message is not lost.
    std::fflush(stderr);
    std::abort();
}

}  // namespace kel
