/*
 * Reads an INI-style configuration file into sections of key/value strings. read_ini_file loads
 * the whole file, parse_ini_text splits it into lines, and classify_line sorts each line into a
 * section header, a key/value pair or nothing. Key/value lines attach to the latest section
 * header. parse_ini_int and normalize_ini_name are separate helpers for callers reading the
 * values.
 */
#include "kel/platform/ini_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include <sys/stat.h>

#include "kel/core/log.h"

namespace kel {
namespace {

// A configuration file is a few lines; anything this large is not one.
constexpr long kMaxIniFileBytes = 16L * 1024 * 1024;

bool is_ini_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_ini_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ini_space(text.back())) text.remove_suffix(1);
    return text;
}

// NUL and carriage-return bytes are dropped, and a trailing newline leaves one empty last line:
// "a\r\nb\n" gives "a", "b" and "".
std::vector<std::string> split_lines(std::string_view bytes) {
    std::vector<std::string> lines;
    if (bytes.empty()) return lines;
    std::string current;
    for (char c : bytes) {
        if (c == '\n') {
            lines.push_back(std::move(current));
            current.clear();
        } else if (c != '\0' && c != '\r') {
            current.push_back(c);
        }
    }
    lines.push_back(std::move(current));
    return lines;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement is never scanned again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

struct ParsedLine {
    enum Kind { Ignored, Section, KeyValue } kind = Ignored;
    std::string name;  // section name or key
    std::string value;
};

ParsedLine classify_line(std::string_view raw) {
    std::string_view line = trim(raw);
    if (line.empty() || line.front() == ';') return {};

    if (line.front() == '[') {
        // A trailing ';' comment is cut off first, so "[ Video ] ; x" gives the section "Video". A
        // '[' line without ']' is tried as a key/value line instead.
        line = line.substr(0, line.find(';'));
        const std::size_t close = line.rfind(']');
        if (close != std::string_view::npos) {
            return {ParsedLine::Section, std::string(trim(line.substr(1, close - 1))), {}};
        }
    }

    // An escaped '=' inside the key must not split the line; blank it out for the search.
    const std::string searchable = replace_all(std::string(line), "\\=", "  ");
    // Example: "a\=b = c" is searched as "a  b = c", which finds '=' at index 5 and yields key
    // "a=b" and value "c"; the value keeps any escapes and any ';' text.
    const std::size_t equals = searchable.find('=');
    if (equals == std::string::npos) return {};
    std::string key = replace_all(std::string(trim(line.substr(0, equals))), "\\=", "=");
    return {ParsedLine::KeyValue, std::move(key), std::string(trim(line.substr(equals + 1)))};
}

bool read_whole_file(const std::string& path, std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    // Directories and devices open fine but have no size to read.
    struct stat info {};
    // Fails for anything but a regular file, and on a failed seek or tell, an oversize file or a
    // short read; the caller ignores bytes on failure.
    bool ok = ::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode);
    ok = ok && std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok && size > kMaxIniFileBytes) {
        log_format(LOG_ERROR, "Ini file %s is larger than %ld bytes", path.c_str(), kMaxIniFileBytes);
        ok = false;
    }
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}

}  // namespace

std::string normalize_ini_name(std::string_view name) {
    std::string result(trim(name));
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

void parse_ini_text(std::string_view bytes, IniStructure& ini) {
    IniSection* current = nullptr;
    for (const std::string& raw : split_lines(bytes)) {
        ParsedLine line = classify_line(raw);
        if (line.kind == ParsedLine::Section) {
            // A repeated header returns to the same section, so its keys merge; a repeated key
            // keeps its last value; pairs before any header are dropped.
            current = &ini[line.name];
        } else if (line.kind == ParsedLine::KeyValue && current) {
            (*current)[line.name] = std::move(line.value);
        }
    }
}

void read_ini_file(const std::string& path, IniStructure& ini) {
    // Cleared first, so an empty path or an unreadable file leaves ini empty.
    ini.clear();
    if (path.empty()) return;
    std::string bytes;
    if (!read_whole_file(path, bytes)) return;
    parse_ini_text(bytes, ini);
}

std::optional<int> parse_ini_int(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && is_ini_space(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::size_t first_digit = at;
    long long magnitude = 0;
    // Keep consuming digits after overflow so "99999999999" is an error, not a prefix.
    bool overflow = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        if (!overflow) {
            magnitude = magnitude * 10 + (text[at] - '0');
            // Allowing INT_MAX + 1 lets "-2147483648" parse to INT_MIN; "+2147483648" passes here
            // and is refused below.
            overflow = magnitude > static_cast<long long>(INT_MAX) + 1;
        }
    }
    // At least one digit must follow the optional sign; anything after the digits is ignored, so
    // "12px" gives 12.
    if (at == first_digit || overflow) return std::nullopt;
    const long long value = negative ? -magnitude : magnitude;
    if (value > INT_MAX || value < INT_MIN) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace kel
