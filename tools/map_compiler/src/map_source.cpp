/*
 * Turns map source text into MapSource entities by recursive descent: parse_map_source loops over
 * parse_entity, which reads quoted key/value pairs and hands each '{' to parse_brush, which reads
 * sides through parse_side and parse_point. All of them pull tokens from one Scanner, which owns
 * the read position and the line counter. peek skips blanks and comments first, so the line
 * recorded for an entity, brush or side is that of its first token. Every error is thrown as a
 * ParseError carrying the current line, and the top level turns it into a false result.
 */
#include "map_source.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace mapc {

// Searches in file order, so when a key is duplicated the first one wins; the fallback is returned
// only when no key matches.
std::string MapEntity::value(std::string_view key, std::string_view fallback) const {
    for (const auto& kv : keys)
        if (kv.first == key) return kv.second;
    return std::string(fallback);
}

// Overwrites the first matching key in place, keeping its position; otherwise appends a new pair
// at the end.
void MapEntity::set_value(const std::string& key, const std::string& val) {
    for (auto& kv : keys) {
        if (kv.first == key) { kv.second = val; return; }
    }
    keys.emplace_back(key, val);
}

namespace {

// Carries the scanner's line so that parse_map_source can put the file name in front of it.
struct ParseError : std::runtime_error {
    int line;
    ParseError(int l, const std::string& what) : std::runtime_error(what), line(l) {}
};

// Holds only a view, so the text must outlive the scanner; m_pos and m_line advance together as
// tokens are consumed.
class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    // Skips blanks, line ends and // comments; false at the end of the text.
    bool skip_space() {
        // Only this loop counts line ends, so every other reader must stop at '\n' or reject it to
        // keep m_line right.
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\n') { ++m_line; ++m_pos; }
            else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') ++m_pos;
            else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
            } else return true;
        }
        return false;
    }

    // Skips blanks on the current line only; false if the line (or text) ends first.
    bool skip_space_on_line() {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == ' ' || c == '\t' || c == '\r') ++m_pos;
            else if (c == '\n') return false;
            else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') return false;
            else return true;
        }
        return false;
    }

    // Gives '\0' at the end of the text, which describe() reports as end of file.
    char peek() { return skip_space() ? m_text[m_pos] : '\0'; }
    bool at_end() { return !skip_space(); }
    int line() const { return m_line; }

    void expect(char c) {
        const char got = peek();
        if (got != c) {
            throw ParseError(m_line, std::string("expected '") + c + "' but found " + describe(got));
        }
        // peek has already skipped to the character, so this steps over exactly that one.
        ++m_pos;
    }

    std::string quoted() {
        expect('"');
        const size_t start = m_pos;
        // There are no escapes: the string runs to the next '"', and a line break before it is an
        // error rather than being counted.
        while (m_pos < m_text.size() && m_text[m_pos] != '"') {
            if (m_text[m_pos] == '\n') throw ParseError(m_line, "line break inside a quoted string");
            ++m_pos;
        }
        if (m_pos >= m_text.size()) throw ParseError(m_line, "unterminated quoted string");
        std::string s(m_text.substr(start, m_pos - start));
        ++m_pos;
        return s;
    }

    // A whitespace-delimited word (texture names may start with '{', '*', '+' ...).
    std::string word() {
        if (!skip_space()) throw ParseError(m_line, "unexpected end of file");
        if (m_text[m_pos] == '"') return quoted();
        const size_t start = m_pos;
        while (m_pos < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
        return std::string(m_text.substr(start, m_pos - start));
    }

    double number() {
        if (!skip_space()) throw ParseError(m_line, "unexpected end of file, expected a number");
        const size_t start = m_pos;
        // Stops at brackets as well as blanks, so '64)' or '0]' written without a space yield 64
        // and 0 and leave the bracket for expect.
        while (m_pos < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_pos])) &&
               m_text[m_pos] != ')' && m_text[m_pos] != ']' && m_text[m_pos] != '(' && m_text[m_pos] != '[')
            ++m_pos;
        const std::string tok(m_text.substr(start, m_pos - start));
        if (tok.empty()) throw ParseError(m_line, "expected a number but found " + describe(m_text[m_pos]));
        char* end = nullptr;
        const double v = std::strtod(tok.c_str(), &end);
        // strtod must consume the whole token, so '1e' or '12abc' is rejected, as are infinities
        // and NaN.
        if (end != tok.c_str() + tok.size() || !std::isfinite(v))
            throw ParseError(m_line, "expected a number but found '" + tok + "'");
        return v;
    }

    // Whether a number follows on the current line (extra flags some editors append).
    bool number_follows_on_line() {
        // Bound to the line so that trailing numbers on this side are consumed, while the '(' on
        // the next side's line is left alone.
        if (!skip_space_on_line()) return false;
        const char c = m_text[m_pos];
        return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
    }

private:
    static std::string describe(char c) {
        if (c == '\0') return "end of file";
        return std::string("'") + c + "'";
    }

    std::string_view m_text;
    size_t m_pos = 0;
    int m_line = 1;
};

Vec3 parse_point(Scanner& s) {
    s.expect('(');
    Vec3 p;
    p.x = s.number();
    p.y = s.number();
    p.z = s.number();
    s.expect(')');
    return p;
}

// A side is three points and a texture word, then either two shifts (classic) or two bracketed
// axis-and-shift groups (Valve 220), then a rotation and two scales in both forms; for example '(
// 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) base 0 0 0 1 1'.
BrushSide parse_side(Scanner& s) {
    BrushSide side;
    side.line = s.line();
    for (Vec3& p : side.points) p = parse_point(s);
    side.texture = s.word();
    if (side.texture.empty()) throw ParseError(s.line(), "missing texture name");
    TextureProjection& tp = side.projection;
    if (s.peek() == '[') {
        tp.valve = true;
        for (int a = 0; a < 2; ++a) {
            s.expect('[');
            tp.axis[a].x = s.number();
            tp.axis[a].y = s.number();
            tp.axis[a].z = s.number();
            tp.shift[a] = s.number();
            s.expect(']');
        }
    } else {
        tp.shift[0] = s.number();
        tp.shift[1] = s.number();
    }
    tp.rotation = s.number();
    tp.scale[0] = s.number();
    tp.scale[1] = s.number();
    while (s.number_follows_on_line()) s.number();  // content flags of other games
    return side;
}

MapBrush parse_brush(Scanner& s, int number) {
    MapBrush brush;
    brush.line = s.line();
    brush.number = number;
    s.expect('{');
    // At the end peek yields '\0', which is neither '}' nor '(', so the at_end test must come
    // first to give the end-of-file message.
    while (s.peek() != '}') {
        if (s.at_end()) throw ParseError(s.line(), "unexpected end of file inside a brush");
        if (s.peek() != '(') throw ParseError(s.line(), "expected '(' starting a brush plane");
        brush.sides.push_back(parse_side(s));
    }
    s.expect('}');
    return brush;
}

MapEntity parse_entity(Scanner& s, int number) {
    MapEntity e;
    e.line = s.line();
    e.number = number;
    s.expect('{');
    for (;;) {
        const char c = s.peek();
        if (c == '}') break;
        if (c == '"') {
            std::string key = s.quoted();
            if (s.peek() != '"') throw ParseError(s.line(), "key \"" + key + "\" has no value");
            std::string val = s.quoted();
            // Duplicate keys are kept in order; MapEntity::value returns the first.
            e.keys.emplace_back(std::move(key), std::move(val));
        } else if (c == '{') {
            // Brushes are numbered from 0 within their entity, in file order.
            e.brushes.push_back(parse_brush(s, static_cast<int>(e.brushes.size())));
        } else if (c == '\0') {
            throw ParseError(s.line(), "unexpected end of file inside an entity");
        } else {
            throw ParseError(s.line(), std::string("unexpected '") + c + "' inside an entity");
        }
    }
    s.expect('}');
    return e;
}

}  // namespace

bool parse_map_source(std::string_view text, const std::string& file_name, MapSource& out,
                      std::string& error) {
    Scanner s(text);
    // Cleared first; after a parse error the entities read before it stay in out.
    out.entities.clear();
    try {
        while (!s.at_end()) out.entities.push_back(parse_entity(s, static_cast<int>(out.entities.size())));
    } catch (const ParseError& e) {
        // For example "start.map:12: expected ')' but found '}'".
        error = file_name + ":" + std::to_string(e.line) + ": " + e.what();
        return false;
    }
    // Empty or comment-only text parses without an error but is rejected here.
    if (out.entities.empty()) {
        error = file_name + ": no entities";
        return false;
    }
    return true;
}

}  // namespace mapc
