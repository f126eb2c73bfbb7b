/*
 * Installs a sink that records each log line with its level, restores the previous sink on
 * destruction, and counts lines whose text contains a fragment anywhere.
 */
#include "support/log_capture.h"

namespace kel::test {

LogCapture::LogCapture() {
    m_previous = set_log_sink([this](int level, std::string_view text) {
        m_lines.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() { set_log_sink(std::move(m_previous)); }

int LogCapture::count(std::string_view fragment) const {
    int n = 0;
    for (const LogLine& line : m_lines) n += line.text.find(fragment) != std::string::npos;
    return n;
}

int LogCapture::count(int level, std::string_view fragment) const {
    int n = 0;
    for (const LogLine& line : m_lines)
        n += line.level == level && line.text.find(fragment) != std::string::npos;
    return n;
}

}  // namespace kel::test
