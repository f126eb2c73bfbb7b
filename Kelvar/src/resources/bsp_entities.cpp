// Entity records of a compiled map, from the entity text that the map tools write
// (read with the shared grammar, which stops at any deviation with an error that says where).
#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstring>

#include "kel/core/log.h"
#include "kel/core/require.h"
#include "kel/formats/entity_text.h"
#include "kel/resources/bsp_entity_t.h"
#include "kel/resources/bsp_resource.h"

namespace kel {

bool bsp_entity_t::has_property(const std::string& key) const { return properties.count(key) != 0; }

// Precondition: the key must be present, so check has_property first; KEL_REQUIRE fails otherwise.
const std::string& bsp_entity_t::get_property(const std::string& key) const {
    const auto it = properties.find(key);
    KEL_REQUIRE(it != properties.end());
    return it->second;
}

// A missing key silently gives the default, while a value parse_int rejects logs an error and also
// gives it. Only the leading integer is read, so "12abc" yields 12.
int bsp_entity_t::get_property_or(const std::string& key, int default_value) const {
    const auto it = properties.find(key);
    if (it == properties.end()) return default_value;
    const std::optional<int> value = parse_int(it->second);
    if (!value) {
        log_format(LOG_ERROR, "property %s: \"%s\" is not a 32-bit integer", key.c_str(), it->second.c_str());
        return default_value;
    }
    return *value;
}

bool bsp_entity_t::get_property_or(const std::string& key, bool default_value) const {
    // Any nonzero integer counts as true: "2" gives true and "0" false.
    return get_property_or(key, default_value ? 1 : 0) != 0;
}

// Skips leading whitespace, takes one optional sign, then decimal digits up to the first
// non-digit; anything after that is ignored. The stop index goes to consumed only on success.
std::optional<int> parse_int(std::string_view text, std::size_t* consumed) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t digits_start = i;
    std::int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        // Bounding by INT_MAX + 1 keeps the 64-bit sum from overflowing on long digit runs and
        // still lets "-2147483648" through; "2147483648" passes here but fails the range check
        // after the sign.
        if (value > std::int64_t(INT_MAX) + 1) return std::nullopt;
        ++i;
    }
    // Empty text, a lone sign or a leading non-digit gives no value.
    if (i == digits_start) return std::nullopt;
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return std::nullopt;
    if (consumed) *consumed = i;
    return static_cast<int>(value);
}

// Each integer is read where the previous one stopped, and parse_int skips the separating
// whitespace. A sign also starts a new number, so "1-2-3" gives (1, -2, -3). Text after the third
// integer is ignored.
std::optional<glm::vec3> try_parse_vec3(std::string_view text) {
    glm::vec3 result(0.0f);
    for (int axis = 0; axis < 3; ++axis) {
        std::size_t used = 0;
        const std::optional<int> value = parse_int(text, &used);
        if (!value) return std::nullopt;
        result[axis] = static_cast<float>(*value);
        text.remove_prefix(used);
    }
    return result;
}

glm::vec3 parse_vec3(std::string_view text) {
    if (const std::optional<glm::vec3> v = try_parse_vec3(text)) return *v;
    log_format(LOG_ERROR, "\"%.*s\" is not three integers", static_cast<int>(text.size()), text.data());
    return glm::vec3(0.0f);
}

namespace {

// Values the records need in a given form; a duplicate "model" keeps the first and is ignored.
const char* check_record_value(const EntityKeys& so_far, const std::string& key, const std::string& value) {
    // Returns null to accept the value, or the reason it is rejected. A "model" value is checked
    // only when so_far holds no earlier "model" key.
    if (key == "origin" && !try_parse_vec3(value)) return "\"origin\" needs three integers";
    if (key == "model" && (value.empty() || value[0] != '*') &&
        std::none_of(so_far.begin(), so_far.end(), [](const auto& kv) { return kv.first == "model"; }))
        return "\"model\" needs a value of the form *number";
    return nullptr;
}

bsp_entity_t to_record(const EntityKeys& keys) {
    bsp_entity_t record;
    for (const auto& [key, value] : keys) {
        if (key == "classname") {
            record.classname = value;
        } else if (key == "origin") {
            // The dereference relies on check_record_value having rejected any origin that does
            // not parse; a repeated origin overwrites, so the last one wins.
            record.origin = *try_parse_vec3(value);
        } else if (key == "model") {
            // The leading '*' is dropped, so "*3" is stored as "3".
            if (!record.properties.count(key)) record.properties.emplace(key, value.substr(1));
        } else {
            record.properties.emplace(key, value);
        }
    }
    return record;
}

// Half the box's size on one axis, truncated toward zero (and kept inside int).
int half_extent(const bsp::Model& model, int axis) {
    // Computed in double. For example, mins -10 and maxs 15 give 12.5, which truncates to 12.
    // Non-finite bounds give 0, and the clamp keeps the cast within int.
    const double half = (double(model.maxs[axis]) - double(model.mins[axis])) * 0.5;
    if (!std::isfinite(half)) return 0;
    return static_cast<int>(std::fmax(std::fmin(half, double(INT_MAX)), double(INT_MIN)));
}

// Entities without a model key pass unchanged. Otherwise the number must index an existing brush
// model. The value becomes the mesh name map_path/model_N, the origin comes from the model, and
// half_extends is filled in. A bad index or a half_extends set by the entity returns false.
bool add_brush_model_properties(bsp_entity_t& record, const std::string& map_path, const BspResource& map) {
    const auto it = record.properties.find("model");
    if (it == record.properties.end()) return true;
    // Copied because it->second is overwritten below while the number is still needed for the
    // name.
    const std::string text = it->second;
    const std::optional<int> n = parse_int(text);
    if (!n || *n < 0 || std::uint64_t(*n) >= map.m_num_models) {
        log_format(LOG_ERROR, "[%s] entity %s names brush model *%s, but the map has %" PRIu64 " models",
                   map_path.c_str(), record.classname.c_str(), text.c_str(), map.m_num_models);
        return false;
    }
    if (record.has_property("half_extends")) {
        log_format(LOG_ERROR, "[%s] entity %s sets \"half_extends\", which is derived from its brush model",
                   map_path.c_str(), record.classname.c_str());
        return false;
    }
    const bsp::Model& model = map.m_models[*n];
    it->second = map_path + "/model_" + text;
    record.origin = glm::vec3(model.origin[0], model.origin[1], model.origin[2]);
    char half[64];
    std::snprintf(half, sizeof(half), "%d %d %d", half_extent(model, 0), half_extent(model, 1),
                  half_extent(model, 2));
    record.properties.emplace("half_extends", half);
    return true;
}

}  // namespace

bool parse_entity_text(const char* text, std::size_t capacity, const std::string& map_path,
                       const BspResource& map, std::vector<bsp_entity_t>& records) {
    records.clear();
    std::vector<EntityKeys> entities;
    std::string error;
    // strnlen keeps the read within capacity when the buffer has no terminator; the text ends at
    // the first NUL.
    if (!read_entity_keys(std::string_view(text, strnlen(text, capacity)), entities, error, check_record_value)) {
        log_format(LOG_ERROR, "[%s] %s", map_path.c_str(), error.c_str());
        return false;
    }
    for (const EntityKeys& keys : entities) records.push_back(to_record(keys));
    bool ok = true;
    // Stops at the first entity that fails.
    for (std::size_t i = 0; ok && i < records.size(); ++i) ok = add_brush_model_properties(records[i], map_path, map);
    // On any failure the output is emptied, so callers never see partial records.
    if (!ok) records.clear();
    return ok;
}

}  // namespace kel
