#pragma once
// The levels' common shape: air boxes (rooms, corridors, door openings) whose bounding box is
// otherwise solid, extra brushes inside the air, and entities, written as a classic Quake map.
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace art {

struct Box {
    int x0, y0, z0, x1, y1, z1;
    bool contains(double x, double y, double z) const {
        return x > x0 && x < x1 && y > y0 && y < y1 && z > z0 && z < z1;
    }
};

struct Room {
    Box box;
    const char* floor;
    const char* wall;
    const char* ceiling;
};

struct Brush {
    Box box;
    std::array<std::string, 6> tex;  // +X, -X, +Y, -Y, +Z, -Z
};

struct Entity {
    std::vector<std::pair<std::string, std::string>> keys;
    std::vector<Brush> brushes;
};

using Keys = std::vector<std::pair<std::string, std::string>>;

Brush textured(const Box& b, const char* all);
Entity point(const std::string& classname, int x, int y, int z, Keys extra = {});
Entity brush_entity(const std::string& classname, const Box& b, const char* texture, Keys extra = {});

struct LevelLayout {
    std::string title;     // the comment line after the editor's header
    std::string message;   // worldspawn's level name
    std::vector<Room> rooms;
    std::vector<Brush> details;
    std::vector<Entity> entities;
    Keys world_keys;       // worldspawn's lighting keys (sun, dirt, minimum light)
};

// The map source: the world (solids around the rooms, then the details) and the entities.
std::string level_source(const LevelLayout& layout);

}  // namespace art
