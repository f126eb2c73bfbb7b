/*
 * Parses FGD text into an FgdFile with a hand-written tokenizer and one function per construct.
 * Tokens keeps one token of lookahead over a borrowed string and skips whitespace and // comments.
 * entity_class reads one @-definition, key reads each key inside its brackets, and value and
 * skip_arguments handle defaults and the properties that are not kept. Every error is thrown as an
 * FgdError carrying a line number and is caught only in read_fgd, which returns false with the
 * message. read_fgd also refuses duplicate classes and bases not yet read, so FgdFile::key can
 * follow bases recursively without tracking visited classes.
 */
#include "fgd_reader.h"

#include <cctype>
#include <stdexcept>

namespace editor {
namespace {

// kind starts as End, and line is the line on which the token begins, after any whitespace before
// it has been skipped.
struct Token {
    enum Kind { Word, String, Punct, End } kind = End;
    std::string text;
    int line = 0;
};

struct FgdError : std::runtime_error {
    FgdError(int line, const std::string& what) : std::runtime_error("line " + std::to_string(line) + ": " + what) {}
};

class Tokens {
public:
    // The first token is read here, so a bad first character throws during construction; read_fgd
    // builds the Tokens inside its try block for this reason.
    explicit Tokens(const std::string& text) : m_text(text) { advance(); }

    const Token& peek() const { return m_next; }
    bool at(const char* punct) const { return m_next.kind == Token::Punct && m_next.text == punct; }

    // Advancing reads the following token, so this call can throw for a token that comes after the
    // one it returns.
    Token take() {
        Token t = m_next;
        advance();
        return t;
    }
    Token take(Token::Kind kind, const char* what) {
        if (m_next.kind != kind) fail(std::string("expected ") + what);
        return take();
    }
    void expect(const char* punct) {
        if (!at(punct)) fail(std::string("expected '") + punct + "'");
        advance();
    }
    // Reports at the line of the current token and quotes its text, which gives messages such as
    // "expected a key name, found 'end of file'".
    [[noreturn]] void fail(const std::string& what) const {
        throw FgdError(m_next.line, what + ", found '" + m_next.text + "'");
    }

private:
    // '-', '.', '+' and '@' are word characters, so -3.2 and @PointClass each come out as a single
    // Word token.
    static bool word_char(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' || c == '+' || c == '@';
    }

    void advance() {
        // Whitespace and // comments can alternate, so the loop repeats until the text at the
        // position is neither. A // is a comment only where a token would start.
        for (;;) {
            while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) {
                if (m_text[m_pos] == '\n') ++m_line;
                ++m_pos;
            }
            if (m_text.compare(m_pos, 2, "//") != 0) break;
            while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
        }
        // The End token's text "end of file" is what error messages quote when the input stops
        // early.
        m_next = Token{Token::End, "end of file", m_line};
        if (m_pos >= m_text.size()) return;
        const char c = m_text[m_pos];
        if (c == '"') {
            // There are no escape sequences: the next quote ends the string.
            const std::size_t close = m_text.find('"', m_pos + 1);
            if (close == std::string::npos) throw FgdError(m_line, "unclosed string");
            m_next = Token{Token::String, m_text.substr(m_pos + 1, close - m_pos - 1), m_line};
            m_pos = close + 1;
        } else if (word_char(c)) {
            const std::size_t start = m_pos;
            while (m_pos < m_text.size() && word_char(m_text[m_pos])) ++m_pos;
            m_next = Token{Token::Word, m_text.substr(start, m_pos - start), m_line};
        } else if (std::string("()[]=:,{}").find(c) != std::string::npos) {
            m_next = Token{Token::Punct, std::string(1, c), m_line};
            ++m_pos;
        } else {
            throw FgdError(m_line, std::string("unexpected character '") + c + "'");
        }
    }

    // The text is borrowed, not copied, so it must outlive the Tokens.
    const std::string& m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    Token m_next;
};

// A default or a choice value: a number or a quoted string.
std::string value(Tokens& t) {
    // Both a bare number and a quoted string are accepted and returned as text without quotes, so
    // -1 and "0.5" come back as "-1" and "0.5".
    if (t.peek().kind != Token::Word && t.peek().kind != Token::String) t.fail("expected a value");
    return t.take().text;
}

// Class properties other than base(...) (size, color, model ...): their arguments are skipped.
void skip_arguments(Tokens& t) {
    // Called with the opening '(' as the current token. '(' and '{' raise the depth, and any
    // closer lowers it, so model({ "path": "a.obj" }) is skipped as a whole.
    int depth = 0;
    do {
        if (t.peek().kind == Token::End) throw FgdError(t.peek().line, "unclosed '('");
        if (t.at("(") || t.at("{")) ++depth;
        if (t.at(")") || t.at("}")) --depth;
        t.take();
    } while (depth > 0);
}

// Reads name(type) [readonly] [: "description" [: default [: "long description"]]] [= [ value :
// "description" [: bit default] ... ]]. A second ':' followed directly by a third leaves value
// unset.
FgdKey key(Tokens& t) {
    FgdKey k;
    k.name = t.take(Token::Word, "a key name").text;
    t.expect("(");
    k.type = t.take(Token::Word, "a key type").text;
    t.expect(")");
    if (t.peek().kind == Token::Word && t.peek().text == "readonly") t.take();
    if (t.at(":")) {
        t.take();
        t.take(Token::String, "a key description");
        if (t.at(":")) {
            t.take();
            if (!t.at(":")) k.value = value(t);
            if (t.at(":")) {
                t.take();
                t.take(Token::String, "a long description");
            }
        }
    }
    if (t.at("=")) {
        t.take();
        t.expect("[");
        // If the text ends inside the list, value fails with "expected a value".
        while (!t.at("]")) {
            k.choices.push_back(value(t));
            t.expect(":");
            t.take(Token::String, "a choice description");
            // The bit's default is read only to consume it and is not stored.
            if (t.at(":")) {  // flags: the bit's default
                t.take();
                value(t);
            }
        }
        t.expect("]");
    }
    return k;
}

FgdClass entity_class(Tokens& t) {
    FgdClass c;
    // '@' is a word character, so the whole head arrives as one Word. It is never empty, which
    // makes substr(1) and text[0] valid.
    const Token head = t.take(Token::Word, "@PointClass, @SolidClass or @BaseClass");
    c.line = head.line;
    c.kind = head.text.substr(1);
    if (head.text[0] != '@' || (c.kind != "PointClass" && c.kind != "SolidClass" && c.kind != "BaseClass"))
        throw FgdError(head.line, "unsupported definition '" + head.text + "'");
    // The properties before '=' are Words that must each be followed by '('. Only base(...) is
    // kept; the rest go through skip_arguments.
    while (t.peek().kind == Token::Word) {
        const std::string property = t.take().text;
        if (!t.at("(")) t.fail("expected '(' after " + property);
        if (property != "base") {
            skip_arguments(t);
            continue;
        }
        t.take();
        // Commas between base names are optional, so base(A B) and base(A, B) give the same list.
        while (!t.at(")")) {
            c.bases.push_back(t.take(Token::Word, "a base class name").text);
            if (t.at(",")) t.take();
        }
        t.take();
    }
    t.expect("=");
    c.name = t.take(Token::Word, "a class name").text;
    if (t.at(":")) {
        t.take();
        t.take(Token::String, "a class description");
    }
    t.expect("[");
    while (!t.at("]")) c.keys.push_back(key(t));
    t.expect("]");
    return c;
}

}  // namespace

const FgdClass* FgdFile::find(const std::string& name) const {
    // This is a linear search that returns the first match. read_fgd refuses duplicate names, so
    // the match is unique.
    for (const FgdClass& c : classes)
        if (c.name == name) return &c;
    return nullptr;
}

// The class's own keys are checked first, then each base in turn, recursing into that base's
// bases. The recursion ends because every base was defined before the class that names it.
const FgdKey* FgdFile::key(const FgdClass& c, const std::string& name) const {
    for (const FgdKey& k : c.keys)
        if (k.name == name) return &k;
    for (const std::string& base : c.bases) {
        const FgdClass* b = find(base);
        if (const FgdKey* k = b ? key(*b, name) : nullptr) return k;
    }
    return nullptr;
}

bool read_fgd(const std::string& text, FgdFile& out, std::string& error) {
    // The list is cleared first, so after a failure it holds the classes read before the error.
    // Only FgdError is caught here.
    out.classes.clear();
    try {
        Tokens t(text);
        while (t.peek().kind != Token::End) {
            FgdClass c = entity_class(t);
            // The duplicate check covers only the classes read so far, and the line reported is
            // that of the second definition.
            if (out.find(c.name)) throw FgdError(c.line, "class " + c.name + " is defined twice");
            // Bases defined above keep the lookup of inherited keys free of cycles.
            for (const std::string& base : c.bases)
                if (!out.find(base)) throw FgdError(c.line, "base class " + base + " is not defined above");
            out.classes.push_back(std::move(c));
        }
        return true;
    } catch (const FgdError& e) {
        error = e.what();
        return false;
    }
}

}  // namespace editor
