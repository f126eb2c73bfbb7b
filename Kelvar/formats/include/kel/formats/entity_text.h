#pragma once
// The entity lump's text: each entity is '{', line feed, lines of "key" "value" (one space
// between), '}', line feed; the writer adds the terminating NUL. One grammar for the map tools
// that write it and the engine that reads it.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kel {

using EntityKeys = std::vector<std::pair<std::string, std::string>>;

// Looks at a key and its value as they are read, with the keys of the entity so far; returns
// null to accept them, or what the value should have been.
using EntityValueCheck =
    std::function<const char*(const EntityKeys& so_far, const std::string& key, const std::string& value)>;

// Reads every entity of text. At least one entity is required. On a fault, error says where:
// "entity text broken at offset N (line L): what, found C".
bool read_entity_keys(std::string_view text, std::vector<EntityKeys>& out, std::string& error,
                      const EntityValueCheck& check = {});

// False (with a message) when a key or value holds a character the grammar cannot carry.
bool append_entity_text(const EntityKeys& keys, std::string& text, std::string& error);

// First value of a key in an entity, or the fallback.
std::string entity_value(const EntityKeys& keys, const std::string& key, const std::string& fallback = {});

}  // namespace kel
