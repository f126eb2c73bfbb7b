/*
 * Makes edits to map source text that keep the syntax intact, so that cases get past the parser.
 * The text is split into lines that keep their newlines, one to four line-level edits are made,
 * and the lines are joined back byte for byte. A line is classed only by its first non-blank
 * character: '(' for a plane, '{' for a brush opening, '}' for a closing. Each edit works out
 * these indices again from the current lines. Numbers are replaced as text tokens, except in
 * transform_brush, which parses and reprints the three points of each plane of one brush. When
 * rng.chance(4) holds, the seed goes to mutate_text instead.
 */
#include "map_mutate.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace fuzz {
namespace {

using Lines = std::vector<std::string>;

// Each line keeps its trailing '\n', so join gives back the exact bytes. "a\nb" gives ["a\n",
// "b"]; "a\n" gives ["a\n", ""], and the empty last entry is dropped.
Lines split_lines(const Bytes& b) {
    Lines lines(1);
    for (std::uint8_t c : b) {
        lines.back().push_back(char(c));
        if (c == '\n') lines.emplace_back();
    }
    // An empty input or a text ending in '\n' leaves one empty entry at the end; it is removed, so
    // an empty seed gives no lines and mutate_once returns at once.
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

Bytes join(const Lines& lines) {
    Bytes out;
    for (const std::string& l : lines) out.insert(out.end(), l.begin(), l.end());
    return out;
}

std::size_t first_non_blank(const std::string& l) {
    std::size_t i = 0;
    while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
    return i;
}

// Leading spaces and tabs are skipped, so an indented "  ( 0 0 0 )" still counts as a plane line;
// a blank line counts as nothing.
bool is_plane(const std::string& l) { return first_non_blank(l) < l.size() && l[first_non_blank(l)] == '('; }
bool starts_with_char(const std::string& l, char c) {
    return first_non_blank(l) < l.size() && l[first_non_blank(l)] == c;
}

std::vector<std::size_t> indices_where(const Lines& lines, bool (*pred)(const std::string&)) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (pred(lines[i])) out.push_back(i);
    return out;
}

bool is_brush_open(const std::string& l) { return starts_with_char(l, '{'); }

// Turns a number token into a larger, fractional or negated form, or into a fixed value. "16" can
// become "16000", "16.5", "-16" or a table entry, and "-16" becomes "16" by dropping the sign. The
// token is never empty here, so current[0] exists.
std::string extreme_number(const std::string& current, Rng& rng) {
    const char* values[] = {"0",     "-0",     "1e6",      "-1e6",  "65536",   "-65536", "1e15", "-1e15",
                            "1e30",  "-1e30",  "1e-30",    "0.001", "4096",    "-4096",  "16.5", "3e38",
                            "-3e38", "123456789", "32767", "1e300", "-1e300", "2e9"};
    switch (rng.below(4)) {
        case 0: return current + "000";
        case 1: return current + ".5";
        case 2: return current[0] == '-' ? current.substr(1) : "-" + current;
        default: return values[rng.below(std::size(values))];
    }
}

// Replaces one whitespace-separated numeric token of the line.
bool change_number(std::string& line, Rng& rng) {
    // Half-open [begin, end) ranges of the number-like tokens of the line.
    std::vector<std::pair<std::size_t, std::size_t>> tokens;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        // A token starts at a digit, or at '-' or '.' followed by a digit, and runs on over
        // digits, '.', 'e' and '-'. In "( 0 -16 1e-3 )" the tokens are "0", "-16" and "1e-3".
        if ((c >= '0' && c <= '9') || ((c == '-' || c == '.') && i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9')) {
            std::size_t j = i + 1;
            while (j < line.size() && (std::isdigit(static_cast<unsigned char>(line[j])) || line[j] == '.' ||
                                       line[j] == 'e' || line[j] == '-'))
                ++j;
            tokens.emplace_back(i, j);
            i = j;
        } else {
            ++i;
        }
    }
    if (tokens.empty()) return false;
    // One token is chosen and replaced in place, so the rest of the line, parentheses and texture
    // name included, stays as it was.
    const auto [begin, end] = tokens[rng.below(tokens.size())];
    line.replace(begin, end - begin, extreme_number(line.substr(begin, end - begin), rng));
    return true;
}

// Moves or stretches every point of one brush: far away or huge, but still a brush.
void transform_brush(Lines& lines, Rng& rng) {
    // The chosen brush's planes are the lines after its '{' up to the first line that is not a
    // plane.
    const std::vector<std::size_t> opens = indices_where(lines, is_brush_open);
    if (opens.empty()) return;
    const std::size_t open = opens[rng.below(opens.size())];
    const double amounts[] = {1e5, -1e6, 1e9, 3e12, -1e15, 1e17, 1e20, 1e30};
    const double amount = amounts[rng.below(std::size(amounts))];
    // One amount, one mode and one axis hold for the whole brush, so all its points move together
    // and it stays a closed shape.
    const bool stretch = rng.chance(2);
    const int axis = int(rng.below(3));
    for (std::size_t i = open + 1; i < lines.size() && is_plane(lines[i]); ++i) {
        std::string& line = lines[i];
        std::string out;
        std::size_t at = 0;
        for (int point = 0; point < 3; ++point) {
            const std::size_t paren = line.find('(', at);
            const std::size_t close = paren == std::string::npos ? paren : line.find(')', paren);
            // A plane line with fewer than three parenthesised points, or whose numbers do not
            // parse, ends the transform. That line is left untouched, because it is only assigned
            // after all three points, but plane lines already rewritten keep their change.
            if (close == std::string::npos) return;
            double xyz[3] = {0, 0, 0};
            if (std::sscanf(line.c_str() + paren + 1, "%lf %lf %lf", &xyz[0], &xyz[1], &xyz[2]) != 3) return;
            // Stretch scales by amount/1e3: with 1e9, x = 64 becomes 6.4e7. A shift adds the
            // amount as it is: 64 + 1e9.
            if (stretch) xyz[axis] *= amount / 1e3;
            else xyz[axis] += amount;
            char text[128];
            // %.17g prints enough digits for the reader to parse back the same double.
            std::snprintf(text, sizeof text, "( %.17g %.17g %.17g )", xyz[0], xyz[1], xyz[2]);
            out += line.substr(at, paren - at) + text;
            at = close + 1;
        }
        // Text between and after the points, such as texture names and offsets, is copied through
        // unchanged.
        line = out + line.substr(at);
    }
}

void mutate_once(Lines& lines, Rng& rng) {
    if (lines.empty()) return;
    // Plane indices are taken once, before a single edit, so they stay valid for that edit. Values
    // 0 to 8 are drawn: 0-2 change plane numbers, 3 edits plane lines, 4 repeats a brush, 5 swaps
    // a texture, 6 changes an entity, 7 moves a brush, and 8 falls to default.
    const std::vector<std::size_t> planes = indices_where(lines, is_plane);
    switch (rng.below(9)) {
        case 7:
            transform_brush(lines, rng);
            break;
        case 0:
        case 1:
        case 2: {  // an extreme number in a plane line (points, offsets, rotation, scales)
            if (planes.empty()) break;
            change_number(lines[planes[rng.below(planes.size())]], rng);
            break;
        }
        case 3:  // a plane line removed, repeated or borrowed from another brush
            if (planes.empty()) break;
            switch (rng.below(3)) {
                // Removing a plane can leave a brush with too few planes to be closed.
                case 0: lines.erase(lines.begin() + std::ptrdiff_t(planes[rng.below(planes.size())])); break;
                case 1: {
                    const std::size_t at = planes[rng.below(planes.size())];
                    lines.insert(lines.begin() + std::ptrdiff_t(at), lines[at]);
                    break;
                }
                // Copies one plane line over another, which may be in another brush or be the same
                // line.
                default: lines[planes[rng.below(planes.size())]] = lines[planes[rng.below(planes.size())]]; break;
            }
            break;
        case 4: {  // a whole brush repeated (coplanar, overlapping brushes)
            const std::vector<std::size_t> opens = indices_where(lines, is_brush_open);
            if (opens.empty()) break;
            const std::size_t open = opens[rng.below(opens.size())];
            // The scan stops at the next '}' or '{'. If the end of the lines comes first, nothing
            // is copied.
            std::size_t close = open + 1;
            while (close < lines.size() && !starts_with_char(lines[close], '}') && !is_brush_open(lines[close])) ++close;
            // Only a brush whose first line after '{' is a plane is repeated; the copy, '{'
            // through the closing line, goes right after the original.
            if (close >= lines.size() || !is_plane(lines[open + 1 < lines.size() ? open + 1 : open])) break;
            const Lines brush(lines.begin() + std::ptrdiff_t(open), lines.begin() + std::ptrdiff_t(close + 1));
            lines.insert(lines.begin() + std::ptrdiff_t(close + 1), brush.begin(), brush.end());
            break;
        }
        case 5: {  // a special texture name
            if (planes.empty()) break;
            std::string& line = lines[planes[rng.below(planes.size())]];
            // The texture name is the first word after the last ')' on the line. If no word
            // follows, start equals end and the name is simply inserted there.
            const std::size_t last_paren = line.rfind(')');
            if (last_paren == std::string::npos) break;
            std::size_t start = last_paren + 1;
            while (start < line.size() && line[start] == ' ') ++start;
            std::size_t end = start;
            while (end < line.size() && line[end] != ' ') ++end;
            const char* names[] = {"clip", "trigger", "skip", "hint", "origin", "*water", "*lava", "sky1",
                                   "+0button", "missing_texture_name", "CLIP"};
            line.replace(start, end - start, names[rng.below(std::size(names))]);
            break;
        }
        case 6: {  // an entity of another class, or an origin on a brush entity
            std::vector<std::size_t> classes;
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (lines[i].find("\"classname\"") != std::string::npos) classes.push_back(i);
            if (classes.empty()) break;
            const char* names[] = {"func_group", "func_detail", "func_detail_wall", "func_detail_illusionary",
                                   "func_door", "light", "info_player_start", "worldspawn"};
            const std::size_t at = classes[rng.below(classes.size())];
            // When rng.chance(3) holds, an origin line goes right after the classname line;
            // otherwise the classname line itself is replaced with one of the listed classes.
            if (rng.chance(3)) lines.insert(lines.begin() + std::ptrdiff_t(at + 1), "\"origin\" \"1e9 -1e9 0\"\n");
            else lines[at] = std::string("\"classname\" \"") + names[rng.below(std::size(names))] + "\"\n";
            break;
        }
        default: {  // an extreme number anywhere (light values, origins, wad names...)
            // Any line may be chosen, plane or not; a line with no number is left unchanged, since
            // change_number returns false.
            change_number(lines[rng.below(lines.size())], rng);
            break;
        }
    }
}

}  // namespace

Bytes mutate_map_source(const Bytes& seed, Rng& rng) {
    if (rng.chance(4)) return mutate_text(seed, rng);
    Lines lines = split_lines(seed);
    // Between one and four edits, each seeing the result of the ones before.
    const std::size_t count = 1 + rng.below(4);
    for (std::size_t i = 0; i < count; ++i) mutate_once(lines, rng);
    return join(lines);
}

}  // namespace fuzz
