#pragma once
// The entity lump text: each entity in braces, one "key" "value" line per key, ending in a NUL
// (added by the writer).
#include <string>
#include <utility>
#include <vector>

namespace mapc {

using EntityKeys = std::vector<std::pair<std::string, std::string>>;

// False (with a message) when a key or value holds a character the grammar cannot carry.
bool append_entity_text(const EntityKeys& keys, std::string& text, std::string& error);

// Parses entity text in that grammar (used by the lighting tool and the tests).
bool parse_entity_text(const std::string& text, std::vector<EntityKeys>& out, std::string& error);

// First value of a key in an entity, or the fallback.
std::string entity_value(const EntityKeys& keys, const std::string& key, const std::string& fallback = {});

}  // namespace mapc
