#pragma once
// One entity record of a compiled map's entity text, and the text's reader.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

namespace kel {

class BspResource;

struct bsp_entity_t {
    std::string classname;
    glm::vec3 origin{0.0f};
    std::unordered_map<std::string, std::string> properties;

    bool has_property(const std::string& key) const;
    // The key must be present.
    const std::string& get_property(const std::string& key) const;
    // The default when the key is absent; otherwise the value read as a base-10
    // integer. A value without leading digits or outside 32 bits logs an error and
    // gives the default.
    int get_property_or(const std::string& key, int default_value) const;
    bool get_property_or(const std::string& key, bool default_value) const;
};

// Base-10 integer like strtol: leading whitespace and a sign accepted, stops at the
// first non-digit. Empty when there are no digits or the value needs more than 32
// bits. `consumed` receives the number of characters read.
std::optional<int> parse_int(std::string_view text, std::size_t* consumed = nullptr);

// Three integers in sequence, as floats ("16 -32 8" gives (16, -32, 8)). Empty when
// any of them is missing ("1.5 2 3" fails at ".5 2 3").
std::optional<glm::vec3> try_parse_vec3(std::string_view text);
// As try_parse_vec3, logging an error and giving (0, 0, 0) on failure.
glm::vec3 parse_vec3(std::string_view text);

// Reads the entity text (it ends at the first NUL or at capacity) into records in
// text order, then fills in the brush-model properties ("model", "origin",
// "half_extends") from the map's models. False, with an error that names the
// offset and line where the text broke the grammar, when it is malformed;
// records is then empty.
bool parse_entity_text(const char* text, std::size_t capacity, const std::string& map_path,
                       const BspResource& map, std::vector<bsp_entity_t>& records);

}  // namespace kel
