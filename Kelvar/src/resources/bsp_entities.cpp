// Reader of the entity text that the map tools write: '{', line feed, lines of
// "key" "value", '}', line feed, and nothing else. Any deviation stops the reader
// with an error that says where.
#include <cctype>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstring>

#include "kel/core/log.h"
#include "kel/core/require.h"
#include "kel/resources/bsp_entity_t.h"
#include "kel/resources/bsp_resource.h"

namespace kel {

bool bsp_entity_t::has_property(const std::string& key) const { return properties.count(key) != 0; }

const std::string& bsp_entity_t::get_property(const std::string& key) const {
    const auto it = properties.find(key);
    KEL_REQUIRE(it != properties.end());
    return it->second;
}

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
    return get_property_or(key, default_value ? 1 : 0) != 0;
}

std::optional<int> parse_int(std::string_view text, std::size_t* consumed) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t digits_start = i;
    std::int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t(INT_MAX) + 1) return std::nullopt;
        ++i;
    }
    if (i == digits_start) return std::nullopt;
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return std::nullopt;
    if (consumed) *consumed = i;
    return static_cast<int>(value);
}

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

class EntityTextReader {
public:
    EntityTextReader(const char* text, std::size_t capacity, const std::string& map_path)
        : m_text(text), m_size(strnlen(text, capacity)), m_path(map_path) {}

    bool read(std::vector<bsp_entity_t>& records) {
        do {
            bsp_entity_t record;
            if (!read_entity(record) || !expect('\n')) return false;
            records.push_back(std::move(record));
        } while (m_index < m_size);
        return true;
    }

private:
    char at() const { return m_index < m_size ? m_text[m_index] : '\0'; }

    bool fail(const char* what) {
        int line = 1;
        for (std::size_t i = 0; i < m_index && i < m_size; ++i) line += m_text[i] == '\n';
        const char c = at();
        log_format(LOG_ERROR, "[%s] entity text broken at offset %zu (line %d): %s, found %s%c%s",
                   m_path.c_str(), m_index, line, what, std::isprint(static_cast<unsigned char>(c)) ? "'" : "",
                   std::isprint(static_cast<unsigned char>(c)) ? c : '?',
                   std::isprint(static_cast<unsigned char>(c)) ? "'" : " (a control character or the end)");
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
        while (m_index < m_size && m_text[m_index] != '"') ++m_index;
        if (m_index >= m_size) return fail("expected a closing '\"'");
        out.assign(m_text + start, m_index - start);
        ++m_index;
        return true;
    }

    bool read_entity(bsp_entity_t& record) {
        if (!expect('{') || !expect('\n')) return false;
        while (at() != '}') {
            std::string key, value;
            if (m_index >= m_size) return fail("expected '}'");
            if (!quoted(key) || !expect(' ')) return false;
            const std::size_t value_at = m_index + 1;
            if (!quoted(value) || !expect('\n')) return false;
            if (key == "classname") {
                record.classname = std::move(value);
            } else if (key == "origin") {
                const std::optional<glm::vec3> origin = try_parse_vec3(value);
                if (!origin) {
                    m_index = value_at;
                    return fail("\"origin\" needs three integers");
                }
                record.origin = *origin;
            } else if (key == "model") {
                if (record.properties.count(key)) continue;
                if (value.empty() || value[0] != '*') {
                    m_index = value_at;
                    return fail("\"model\" needs a value of the form *number");
                }
                record.properties.emplace(key, value.substr(1));
            } else {
                record.properties.emplace(std::move(key), std::move(value));
            }
        }
        ++m_index;  // '}'
        return true;
    }

    const char* m_text;
    std::size_t m_size;
    std::size_t m_index = 0;
    const std::string& m_path;
};

// Half the box's size on one axis, truncated toward zero (and kept inside int).
int half_extent(const bsp::Model& model, int axis) {
    const double half = (double(model.maxs[axis]) - double(model.mins[axis])) * 0.5;
    if (!std::isfinite(half)) return 0;
    return static_cast<int>(std::fmax(std::fmin(half, double(INT_MAX)), double(INT_MIN)));
}

bool add_brush_model_properties(bsp_entity_t& record, const std::string& map_path, const BspResource& map) {
    const auto it = record.properties.find("model");
    if (it == record.properties.end()) return true;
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
    EntityTextReader reader(text, capacity, map_path);
    bool ok = reader.read(records);
    for (std::size_t i = 0; ok && i < records.size(); ++i) ok = add_brush_model_properties(records[i], map_path, map);
    if (!ok) records.clear();
    return ok;
}

}  // namespace kel
