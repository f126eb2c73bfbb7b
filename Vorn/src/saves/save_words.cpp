/*
 * Splits a save line into words and reads them one at a time, checking range and form. m_next
 * moves past each word as it is read, even a bad one, and done() tells whether all were used. The
 * *_text functions write floats in a form that decimal() reads back exactly.
 */
#include "saves/save_words.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vorn {
namespace {

// Far beyond any map's extent, speed or timer; larger values only come from damage.
constexpr float kLargestDecimal = 1.0e7f;

}  // namespace

// Words are views into the given line, so that text must outlive the object. A carriage return
// also separates words, so a line read with a trailing '\r' still ends cleanly.
SaveWords::SaveWords(std::string_view line) : m_line(line) {
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
        if (end > at) m_words.push_back(line.substr(at, end - at));
        at = end;
    }
}

bool SaveWords::number(std::int32_t& value, std::int32_t low, std::int32_t high) {
    if (m_next == m_words.size()) return false;
    const std::string_view word = m_words[m_next++];
    const char* end = word.data() + word.size();
    const auto [last, error] = std::from_chars(word.data(), end, value);
    // The whole word must parse: "12x" fails, and so does "+5", which from_chars does not accept.
    // Overflow reports an error, and both range limits are inclusive.
    return error == std::errc{} && last == end && value >= low && value <= high;
}

bool SaveWords::decimal(float& value) {
    if (m_next == m_words.size()) return false;
    const std::string_view word = m_words[m_next++];
    const char* end = word.data() + word.size();
    const auto [last, error] = std::from_chars(word.data(), end, value);
    // Words such as "inf" or "nan" are refused by isfinite; "2e8" parses but is over 1e7 and is
    // refused.
    return error == std::errc{} && last == end && std::isfinite(value) && std::abs(value) <= kLargestDecimal;
}

bool SaveWords::flag(bool& value) {
    std::int32_t number_value = 0;
    if (!number(number_value, 0, 1)) return false;
    value = number_value == 1;
    return true;
}

bool SaveWords::vec3(glm::vec3& value) { return decimal(value.x) && decimal(value.y) && decimal(value.z); }

bool SaveWords::quat(glm::quat& value) {
    if (!decimal(value.w) || !decimal(value.x) || !decimal(value.y) || !decimal(value.z)) return false;
    const float length = glm::length(value);
    // Within 1e-3 of unit length: "1 0 0 0" passes, while "0 0 0 0" (length 0) fails.
    return std::abs(length - 1.0f) < 1.0e-3f;
}

bool SaveWords::word(std::string& value) {
    if (m_next == m_words.size()) return false;
    value = std::string(m_words[m_next++]);
    return true;
}

bool SaveWords::rest(std::string& value) {
    if (m_next == m_words.size()) return false;
    const std::string_view first = m_words[m_next];
    const std::string_view last = m_words.back();
    value = std::string(m_line.substr(std::size_t(first.data() - m_line.data()),
                                      std::size_t(last.data() + last.size() - first.data())));
    m_next = m_words.size();
    return true;
}

std::string decimal_text(float value) {
    std::array<char, 32> buffer{};
    // to_chars with no format gives the shortest text that reads back as the same float, and 32
    // bytes holds any such text.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return error == std::errc{} ? std::string(buffer.data(), end) : std::string("0");
}

std::string vec3_text(const glm::vec3& value) {
    return decimal_text(value.x) + " " + decimal_text(value.y) + " " + decimal_text(value.z);
}

std::string quat_text(const glm::quat& value) {
    return decimal_text(value.w) + " " + decimal_text(value.x) + " " + decimal_text(value.y) + " " +
           decimal_text(value.z);
}

}  // namespace vorn
