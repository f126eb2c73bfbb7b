#pragma once
// In-memory form of a map source: entities with their keys and brushes.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry.h"

namespace mapc {

struct TextureProjection {
    bool valve = false;
    // Classic: offsets, rotation in degrees, scales.  Valve 220: explicit axes too.
    double shift[2] = {0, 0};
    double rotation = 0;
    double scale[2] = {1, 1};
    Vec3 axis[2];
};

struct BrushSide {
    Vec3 points[3];
    std::string texture;
    TextureProjection projection;
    int line = 0;
};

struct MapBrush {
    std::vector<BrushSide> sides;
    int line = 0;    // line of the opening brace
    int number = 0;  // position within its entity, from 0
};

struct MapEntity {
    std::vector<std::pair<std::string, std::string>> keys;  // in file order
    std::vector<MapBrush> brushes;
    int line = 0;
    int number = 0;  // position within the file, from 0

    // First value of a key, or the fallback.
    std::string value(std::string_view key, std::string_view fallback = {}) const;
    void set_value(const std::string& key, const std::string& value);
    std::string classname() const { return value("classname"); }
};

struct MapSource {
    std::vector<MapEntity> entities;
};

// Parses a map source in the classic or the Valve 220 format. On failure returns false and
// sets error to a message naming the file and line.
bool parse_map_source(std::string_view text, const std::string& file_name, MapSource& out,
                      std::string& error);

}  // namespace mapc
