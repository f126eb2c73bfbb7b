#pragma once
// Captures the engine's log lines for the lifetime of the object.
#include <string>
#include <string_view>
#include <vector>

#include "kel/core/log.h"

namespace kel::test {

struct LogLine {
    int level;
    std::string text;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return m_lines; }
    // Number of captured lines whose text contains the fragment (at any level, or at the given level).
    int count(std::string_view fragment) const;
    int count(int level, std::string_view fragment) const;
    bool contains(std::string_view fragment) const { return count(fragment) > 0; }
    void clear() { m_lines.clear(); }

private:
    std::vector<LogLine> m_lines;
    LogSink m_previous;
};

}  // namespace kel::test
