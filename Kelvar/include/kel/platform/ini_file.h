#pragma once
// The start-up configuration: an INI file read into sections of key-value strings.
// Section names and keys are case-insensitive and blind to surrounding whitespace.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace kel {

// Trims " \t\n\r\f\v" at both ends and lower-cases with tolower.
std::string normalize_ini_name(std::string_view name);

// Entries in order of first appearance plus a hash index by normalised name.
// Entries live in a deque so references handed out stay valid while it grows.
template <class Value>
class IniOrderedMap {
public:
    using Entry = std::pair<std::string, Value>;

    // Returns the value of the name, inserting an empty one when absent.
    Value& operator[](std::string_view name) {
        std::string key = normalize_ini_name(name);
        if (auto it = m_index.find(key); it != m_index.end()) return m_entries[it->second].second;
        m_index.emplace(key, m_entries.size());
        m_entries.emplace_back(std::move(key), Value{});
        return m_entries.back().second;
    }

    // Lookup without insertion; null when absent.
    const Value* find(std::string_view name) const {
        auto it = m_index.find(normalize_ini_name(name));
        return it == m_index.end() ? nullptr : &m_entries[it->second].second;
    }
    bool contains(std::string_view name) const { return find(name) != nullptr; }

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() {
        m_entries.clear();
        m_index.clear();
    }

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    std::deque<Entry> m_entries;
    std::unordered_map<std::string, std::size_t> m_index;
};

// Key to value; values keep their case.
class IniSection : public IniOrderedMap<std::string> {};

// Section name to section.
class IniStructure : public IniOrderedMap<IniSection> {};

// Clears the structure, then reads and parses the file unless the path is empty.
// A file that cannot be read leaves the structure empty; malformed lines are ignored.
void read_ini_file(const std::string& path, IniStructure& ini);

// Parses INI text (the bytes of a whole file) into the structure, adding to what it holds.
void parse_ini_text(std::string_view bytes, IniStructure& ini);

// Base-10 conversion of an INI value: leading whitespace and a sign are accepted and
// conversion stops at the first non-digit ("800px" is 800). Empty when there are no
// leading digits or the number does not fit a 32-bit signed integer.
std::optional<int> parse_ini_int(std::string_view text);

}  // namespace kel
