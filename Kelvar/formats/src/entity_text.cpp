/*
 * Reads and writes entity text: blocks of "{", quoted key and value pairs one per line separated
 * by a single space, then "}", each followed by a line feed. EntityTextReader walks the text with
 * one index. Each helper either consumes the expected characters or calls fail, which writes a
 * message with the offset and line into the caller's error string. read_entity_keys leaves no
 * partial result on failure. append_entity_text writes the same layout and rejects keys or values
 * the reader could not give back.
 */
#include "kel/formats/entity_text.h"

#include <cctype>
#include <cstdio>

namespace kel {
namespace {

class EntityTextReader {
public:
    EntityTextReader(std::string_view text, std::string& error, const EntityValueCheck& check)
        : m_text(text), m_error(error), m_check(check) {}

    // The do-while reads at least one entity, so empty text fails at the first '{'. The loop ends
    // only when the index reaches the end exactly after an entity's line feed.
    bool read(std::vector<EntityKeys>& out) {
        do {
            EntityKeys keys;
            if (!read_entity(keys) || !expect('\n')) return false;
            out.push_back(std::move(keys));
        } while (m_index < m_text.size());
        return true;
    }

private:
    char at() const { return m_index < m_text.size() ? m_text[m_index] : '\0'; }

    bool fail(const char* what) {
        int line = 1;
        for (std::size_t i = 0; i < m_index && i < m_text.size(); ++i) line += m_text[i] == '\n';
        const unsigned char c = static_cast<unsigned char>(at());
        char text[256];
        // The cast to unsigned char keeps isprint defined for bytes above 127; the end of the text
        // reads as '\0' and takes the second message.
        if (std::isprint(c))
            std::snprintf(text, sizeof(text), "entity text broken at offset %zu (line %d): %s, found '%c'", m_index,
                          line, what, c);
        else
            std::snprintf(text, sizeof(text),
                          "entity text broken at offset %zu (line %d): %s, found ? (a control character or the end)",
                          m_index, line, what);
        m_error = text;
        return false;
    }

    bool expect(char c) {
        if (at() != c) {
            char what[32];
            std::snprintf(what, sizeof(what), c == '\n' ? "expected a line feed" : "expected '%c'", c);
            return fail(what);
        }
        ++m_index;
        return true;
    }

    bool quoted(std::string& out) {
        if (!expect('"')) return false;
        const std::size_t start = m_index;
        while (m_index < m_text.size() && m_text[m_index] != '"') ++m_index;
        if (m_index >= m_text.size()) return fail("expected a closing '\"'");
        out.assign(m_text.substr(start, m_index - start));
        ++m_index;
        return true;
    }

    bool read_entity(EntityKeys& keys) {
        if (!expect('{') || !expect('\n')) return false;
        while (at() != '}') {
            std::string key, value;
            // At the end at() yields '\0', never '}', so without this check the loop would go on
            // trying to read pairs.
            if (m_index >= m_text.size()) return fail("expected '}'");
            if (!quoted(key) || !expect(' ')) return false;
            // Points at the value's first character, past its opening quote, so a rejected value
            // is reported where it starts rather than after its line feed.
            const std::size_t value_at = m_index + 1;
            if (!quoted(value) || !expect('\n')) return false;
            if (m_check) {
                // The check sees only the pairs already read in this entity, and returns a message
                // to reject the pair or null to accept it.
                if (const char* wanted = m_check(keys, key, value)) {
                    m_index = value_at;
                    return fail(wanted);
                }
            }
            keys.emplace_back(std::move(key), std::move(value));
        }
        ++m_index;  // '}'
        return true;
    }

    std::string_view m_text;
    std::size_t m_index = 0;
    std::string& m_error;
    // Both references must outlive the reader; read_entity_keys keeps that by using the reader
    // only inside its own call.
    const EntityValueCheck& m_check;
};

}  // namespace

bool read_entity_keys(std::string_view text, std::vector<EntityKeys>& out, std::string& error,
                      const EntityValueCheck& check) {
    out.clear();
    EntityTextReader reader(text, error, check);
    if (reader.read(out)) return true;
    out.clear();
    return false;
}

bool append_entity_text(const EntityKeys& keys, std::string& text, std::string& error) {
    text += "{\n";
    for (const auto& [k, v] : keys) {
        for (const std::string* s : {&k, &v}) {
            // The length 4 makes the NUL in the literal part of the set; without it the set would
            // end at the line break. On false, text keeps the opening brace and the pairs already
            // appended, and the message names the key even when the value held the character.
            if (s->find_first_of("\"\n\r\0", 0, 4) != std::string::npos) {
                error = "key \"" + k + "\" holds a quote, line break or NUL";
                return false;
            }
        }
        text += "\"" + k + "\" \"" + v + "\"\n";
    }
    text += "}\n";
    return true;
}

std::string entity_value(const EntityKeys& keys, const std::string& key, const std::string& fallback) {
    // Only the first pair with the key counts; later duplicates are never returned.
    for (const auto& kv : keys)
        if (kv.first == key) return kv.second;
    return fallback;
}

}  // namespace kel
