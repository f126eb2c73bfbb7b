/*
 * Generic mutators for binary and text inputs. Each copies the seed and applies a small random
 * number of edits drawn from one Rng, so the Rng's state decides the output. Binary edits favour
 * fields the caller describes (offset, width, whether it is a float) and write little-endian edge
 * values into them, some relative to the file size or to the field's current value. Other binary
 * edits flip, overwrite, cut, delete or repeat bytes. Text edits work on lines that end in a
 * newline and on runs that look like numbers, put edge or malformed numerals in place of numbers,
 * and insert structural characters. Field offsets refer to the seed, so every field write checks
 * them against the current length, which earlier edits may have shortened.
 */
#include "mutate.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace fuzz {
namespace {

const std::uint32_t kEdgeWords[] = {0u,          1u,          2u,         0xffffffffu, 0x7fffffffu, 0x80000000u,
                                    0x7ffffffeu, 0xfffffffeu, 0xffffu,    0x10000u,    0x8000u,     0x7fffu,
                                    72000u,      71999u,      0x100000u,  0x100001u,   256u,        512u,
                                    4096u,       65535u,      256000u};
// NaN and the infinities are written as their raw float bits through memcpy.
const float kEdgeFloats[] = {0.0f,  -0.0f, 1e30f, -1e30f, 3.4e38f, -3.4e38f, 1e-30f, 65536.0f, -65536.0f,
                             1e10f, 0.5f,  std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
const std::uint16_t kEdgeShorts[] = {0, 1, 0xffff, 0xfffe, 0x7fff, 0x8000, 0x8001, 255, 256};
// Besides boundary numerals, the list holds malformed ones ("1e", "--1", ".", "-") so that number
// parsers meet text that almost parses.
const char* const kEdgeNumbers[] = {
    "0",    "-0",     "1",         "-1",         "2147483647", "2147483648", "-2147483648", "-2147483649",
    "4294967295",     "4294967296", "9223372036854775807",    "18446744073709551616",      "99999999999999999999999",
    "1e308", "-1e308", "1e309",     "1e-320",     "nan",        "inf",        "-inf",        "1.5",
    "0.0001", "65535", "65536",     "32767",      "-32768",     "72000",      "1e9",         "-1e9",
    "3e38",  "1e39",  "00000000000000000000001", "0x10", "1e", "--1", ".", "-"};
// Characters that delimit or break text formats, including the NUL byte.
const char kSpecialChars[] = {'"', '{', '}', '\n', '\r', '\t', '\0', ' ', '(', ')', '[', ']', '*', '/', '\\', ':', ',', '#'};

// Little-endian read of 1 to 4 bytes; for example 0x34 0x12 read with width 2 gives 0x1234. The
// caller keeps at + width within the buffer.
std::uint32_t read_le(const Bytes& b, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= std::uint32_t(b[at + std::size_t(i)]) << (8 * i);
    return v;
}

void write_le(Bytes& b, std::size_t at, int width, std::uint32_t v) {
    for (int i = 0; i < width; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// An edge value for a field at `at`, some of them relative to the file and the field's value.
std::uint32_t edge_word(const Bytes& b, std::size_t at, Rng& rng) {
    // The size is cut to 32 bits, and every result wraps modulo 2^32.
    const std::uint32_t size = std::uint32_t(b.size());
    const std::uint32_t current = read_le(b, at, 4);
    // Example with a 1000-byte buffer and a field at 200: case 0 gives 1000, case 1 gives 1001 to
    // 1016, case 2 gives 800 (the bytes from the field to the end), cases 3 and 4 give the current
    // value ±1 (0 - 1 wraps to 0xffffffff), and case 5 gives double the value, plus 1000 half the
    // time. Cases 6 and 7 both take a table value.
    switch (rng.below(8)) {
        case 0: return size;
        case 1: return size + 1 + std::uint32_t(rng.below(16));
        case 2: return size - std::uint32_t(at);
        case 3: return current + 1;
        case 4: return current - 1;
        case 5: return current * 2 + std::uint32_t(rng.below(2)) * size;
        default: return kEdgeWords[rng.below(std::size(kEdgeWords))];
    }
}

void write_edge_value(Bytes& b, const Field& f, Rng& rng) {
    // Fields past the end of a shortened buffer are skipped rather than written.
    if (std::size_t(f.offset) + f.width > b.size()) return;
    if (f.width == 1) {
        b[f.offset] = rng.chance(2) ? std::uint8_t(rng.below(256)) : std::uint8_t(rng.chance(2) ? 0xff : 0);
    } else if (f.width == 2) {
        const std::uint16_t current = std::uint16_t(read_le(b, f.offset, 2));
        const std::uint16_t value = rng.chance(3) ? std::uint16_t(current + (rng.chance(2) ? 1 : -1))
                                                  : kEdgeShorts[rng.below(std::size(kEdgeShorts))];
        write_le(b, f.offset, 2, value);
    } else if (f.is_float && !rng.chance(4)) {
        std::uint32_t bits;
        const float value = kEdgeFloats[rng.below(std::size(kEdgeFloats))];
        std::memcpy(&bits, &value, 4);
        write_le(b, f.offset, 4, bits);
    } else {
        write_le(b, f.offset, 4, edge_word(b, f.offset, rng));
    }
}

void mutate_binary_once(Bytes& b, const std::vector<Field>& fields, Rng& rng) {
    // An empty buffer can't be indexed, so it only grows by one random byte.
    if (b.empty()) {
        b.push_back(std::uint8_t(rng.below(256)));
        return;
    }
    switch (rng.below(10)) {
        case 0:
        case 1:
        case 2:  // a known field
            if (!fields.empty()) {
                write_edge_value(b, fields[rng.below(fields.size())], rng);
                break;
            }
            // A format with no described fields uses its share of draws on aligned words instead.
            [[fallthrough]];
        case 3: {  // any aligned word
            if (b.size() < 4) break;
            Field f;
            // The offset is a multiple of 4 below (size / 4) * 4, so the whole word fits. With 10
            // bytes it is 0 or 4.
            f.offset = std::uint32_t(rng.below(b.size() / 4) * 4);
            f.is_float = rng.chance(3);
            write_edge_value(b, f, rng);
            break;
        }
        case 4: {  // bit flips
            const std::size_t flips = 1 + rng.below(8);
            // From 1 to 8 flips, each at a random byte and bit; two flips of the same bit cancel
            // out.
            for (std::size_t i = 0; i < flips; ++i) b[rng.below(b.size())] ^= std::uint8_t(1u << rng.below(8));
            break;
        }
        case 5: {  // random bytes
            const std::size_t count = 1 + rng.below(16);
            const std::size_t at = rng.below(b.size());
            for (std::size_t i = 0; i < count && at + i < b.size(); ++i) b[at + i] = std::uint8_t(rng.below(256));
            break;
        }
        case 6:  // truncation, often close to the end or to the start
            switch (rng.below(3)) {
                // Three kinds of cut: to any shorter length (below(size) is never the full size);
                // 1 to 64 bytes off the end, with min keeping the count from passing the size,
                // which can empty the buffer; or to at most 255 bytes.
                case 0: b.resize(rng.below(b.size())); break;
                case 1: b.resize(b.size() - std::min(b.size(), 1 + rng.below(64))); break;
                default: b.resize(std::min(b.size(), rng.below(256))); break;
            }
            break;
        case 7: {  // remove a span
            const std::size_t at = rng.below(b.size());
            // Half the time a short span (up to 8 bytes), otherwise up to 4096, clipped at the end
            // of the buffer.
            const std::size_t count = std::min(b.size() - at, 1 + rng.below(rng.chance(2) ? 8 : 4096));
            b.erase(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + count));
            break;
        }
        case 8: {  // repeat a span somewhere else
            const std::size_t at = rng.below(b.size());
            const std::size_t count = std::min(b.size() - at, 1 + rng.below(512));
            // The span is copied before the insert, because inserting into b would invalidate
            // iterators into it. The insert point may be the very end.
            const Bytes span(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + count));
            b.insert(b.begin() + std::ptrdiff_t(rng.below(b.size() + 1)), span.begin(), span.end());
            break;
        }
        default: {  // a field set to a value copied from another field (plausible but wrong)
            if (fields.size() < 2) break;
            const Field& to = fields[rng.below(fields.size())];
            const Field& from = fields[rng.below(fields.size())];
            // The two fields may be the same one or have different widths. A 4-byte 0x00012345
            // copied into a 2-byte field keeps 0x2345, and a 2-byte value copied into a 4-byte
            // field is zero-extended.
            if (std::size_t(to.offset) + to.width > b.size() || std::size_t(from.offset) + from.width > b.size()) break;
            write_le(b, to.offset, to.width, read_le(b, from.offset, from.width));
            break;
        }
    }
}

struct Span {
    // Half-open byte range [begin, end) into the buffer.
    std::size_t begin, end;
};

// Each line includes its '\n', and an unterminated last line is kept, so a non-empty buffer always
// has at least one line.
std::vector<Span> lines_of(const Bytes& b) {
    std::vector<Span> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (b[i] == '\n') {
            lines.push_back({start, i + 1});
            start = i + 1;
        }
    }
    if (start < b.size()) lines.push_back({start, b.size()});
    return lines;
}

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Maximal runs that look like numbers: optional sign, digits and dots, an exponent.
std::vector<Span> numbers_of(const Bytes& b) {
    std::vector<Span> numbers;
    for (std::size_t i = 0; i < b.size();) {
        if (!is_digit(b[i])) {
            ++i;
            continue;
        }
        std::size_t start = i;
        if (start > 0 && (b[start - 1] == '-' || b[start - 1] == '+')) --start;
        while (i < b.size() && (is_digit(b[i]) || b[i] == '.')) ++i;
        if (i < b.size() && (b[i] == 'e' || b[i] == 'E')) {
            std::size_t j = i + 1;
            if (j < b.size() && (b[j] == '-' || b[j] == '+')) ++j;
            if (j < b.size() && is_digit(b[j])) {
                i = j;
                while (i < b.size() && is_digit(b[i])) ++i;
            }
        }
        numbers.push_back({start, i});
    }
    return numbers;
}

// With an empty replacement this is a plain deletion.
void replace(Bytes& b, Span span, const Bytes& with) {
    b.erase(b.begin() + std::ptrdiff_t(span.begin), b.begin() + std::ptrdiff_t(span.end));
    b.insert(b.begin() + std::ptrdiff_t(span.begin), with.begin(), with.end());
}

Bytes slice(const Bytes& b, Span span) {
    return Bytes(b.begin() + std::ptrdiff_t(span.begin), b.begin() + std::ptrdiff_t(span.end));
}

void mutate_text_once(Bytes& b, Rng& rng) {
    if (b.empty()) {
        b.push_back(std::uint8_t(kSpecialChars[rng.below(std::size(kSpecialChars))]));
        return;
    }
    // b is non-empty here, so lines has at least one entry and each lines[rng.below(...)] is
    // valid.
    const std::vector<Span> lines = lines_of(b);
    switch (rng.below(12)) {
        case 0:  // remove a line
            replace(b, lines[rng.below(lines.size())], {});
            break;
        case 1: {  // repeat a line
            const Span line = lines[rng.below(lines.size())];
            const Bytes copy = slice(b, line);
            b.insert(b.begin() + std::ptrdiff_t(line.end), copy.begin(), copy.end());
            break;
        }
        case 2: {  // repeat a block of lines (an entity, a brush, a face list)
            const std::size_t first = rng.below(lines.size());
            // The block runs from 1 to 30 lines, clipped at the last line, and is inserted at the
            // start of a randomly chosen line, possibly inside itself.
            const std::size_t last = std::min(lines.size() - 1, first + rng.below(30));
            const Bytes copy = slice(b, {lines[first].begin, lines[last].end});
            const std::size_t at = lines[rng.below(lines.size())].begin;
            b.insert(b.begin() + std::ptrdiff_t(at), copy.begin(), copy.end());
            break;
        }
        case 3: {  // swap two lines
            Span x = lines[rng.below(lines.size())];
            Span y = lines[rng.below(lines.size())];
            if (x.begin == y.begin) break;
            // The later line is replaced first, so the offsets of the earlier one are still right
            // when it is replaced second.
            if (y.begin < x.begin) std::swap(x, y);
            const Bytes first = slice(b, x);
            const Bytes second = slice(b, y);
            replace(b, y, first);
            replace(b, x, second);
            break;
        }
        case 4:
        case 5:
        case 6: {  // a number replaced by an edge number
            const std::vector<Span> numbers = numbers_of(b);
            if (numbers.empty()) break;
            const char* text = kEdgeNumbers[rng.below(std::size(kEdgeNumbers))];
            replace(b, numbers[rng.below(numbers.size())], Bytes(text, text + std::strlen(text)));
            break;
        }
        case 7: {  // a stray character
            const std::size_t count = 1 + rng.below(3);
            for (std::size_t i = 0; i < count; ++i)
                b.insert(b.begin() + std::ptrdiff_t(rng.below(b.size() + 1)),
                         std::uint8_t(kSpecialChars[rng.below(std::size(kSpecialChars))]));
            break;
        }
        case 8: {  // a character replaced by a special one
            b[rng.below(b.size())] = std::uint8_t(kSpecialChars[rng.below(std::size(kSpecialChars))]);
            break;
        }
        case 9: {  // remove a span
            const std::size_t at = rng.below(b.size());
            const std::size_t count = std::min(b.size() - at, 1 + rng.below(64));
            replace(b, {at, at + count}, {});
            break;
        }
        case 10:  // truncation
            // The new length is always shorter, possibly zero.
            b.resize(rng.below(b.size()));
            break;
        default: {  // byte noise
            const std::size_t flips = 1 + rng.below(4);
            for (std::size_t i = 0; i < flips; ++i) b[rng.below(b.size())] = std::uint8_t(rng.below(256));
            break;
        }
    }
}

// When rng.chance(8) holds, 2 to 8 edits; otherwise 1 to 3.
std::size_t mutation_count(Rng& rng) { return rng.chance(8) ? 2 + rng.below(7) : 1 + rng.below(3); }

}  // namespace

Bytes mutate_binary(const Bytes& seed, const std::vector<Field>& fields, Rng& rng) {
    Bytes b = seed;
    const std::size_t count = mutation_count(rng);
    // Each edit sees the buffer left by the ones before, so later field writes may land on moved
    // bytes or be skipped as out of range.
    for (std::size_t i = 0; i < count; ++i) mutate_binary_once(b, fields, rng);
    return b;
}

Bytes mutate_text(const Bytes& seed, Rng& rng) {
    Bytes b = seed;
    const std::size_t count = mutation_count(rng);
    for (std::size_t i = 0; i < count; ++i) mutate_text_once(b, rng);
    return b;
}

}  // namespace fuzz
