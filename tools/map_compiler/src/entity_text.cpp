/*
 * Writes and reads the entity text grammar strictly: an opening brace line, one quoted key-value
 * line per key, and a closing brace line, with no other whitespace accepted.
 */
#include "entity_text.h"

namespace mapc {

bool append_entity_text(const EntityKeys& keys, std::string& text, std::string& error) {
    text += "{\n";
    for (const auto& [k, v] : keys) {
        for (const std::string* s : {&k, &v}) {
            // The explicit length 4 puts the embedded NUL in the searched set. Both key and value
            // are checked, but the message names the key.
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

bool parse_entity_text(const std::string& text, std::vector<EntityKeys>& out, std::string& error) {
    size_t i = 0;
    auto expect = [&](char c) {
        if (i < text.size() && text[i] == c) { ++i; return true; }
        error = std::string("expected '") + (c == '\n' ? std::string("\\n") : std::string(1, c)) +
                "' at offset " + std::to_string(i);
        return false;
    };
    auto quoted = [&](std::string& s) {
        if (!expect('"')) return false;
        // The next quote ends the string, which is why the writer rejects quotes inside keys and
        // values.
        const size_t end = text.find('"', i);
        if (end == std::string::npos) { error = "unterminated quote at offset " + std::to_string(i); return false; }
        s = text.substr(i, end - i);
        i = end + 1;
        return true;
    };
    out.clear();
    while (i < text.size()) {
        if (!expect('{') || !expect('\n')) return false;
        EntityKeys keys;
        // An entity with no keys is accepted, with '}' right after the opening line.
        while (i < text.size() && text[i] != '}') {
            std::string k, v;
            if (!quoted(k) || !expect(' ') || !quoted(v) || !expect('\n')) return false;
            keys.emplace_back(std::move(k), std::move(v));
        }
        if (!expect('}') || !expect('\n')) return false;
        out.push_back(std::move(keys));
    }
    return true;
}

std::string entity_value(const EntityKeys& keys, const std::string& key, const std::string& fallback) {
    for (const auto& kv : keys)
        if (kv.first == key) return kv.second;
    return fallback;
}

}  // namespace mapc
