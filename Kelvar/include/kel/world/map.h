#pragma once
// The current map's parsed entities and the spawners that turn them into game objects.
#include <string>
#include <unordered_map>
#include <vector>

#include "kel/resources/bsp_entity_t.h"
#include "kel/resources/resource.h"

namespace kel {

class World;
class BspResource;

using Spawner = void (*)(World& world, const bsp_entity_t& entity);

class Map {
public:
    // Inserts or replaces the spawner of that exact class name. Must not be null.
    void register_spawner(const std::string& classname, Spawner spawner);
    // Empties the records and the spawner table and remembers the map.
    void reset(ResourceHandle map_handle);
    // Fills m_entity_records from the map's entity text. False (error logged, no
    // records) when the text breaks the grammar.
    bool parse_entities(const std::string& map_path, const BspResource& map);
    // Calls the spawner of each record's class name, in text order.
    void spawn_entities(World& world) const;

    std::vector<bsp_entity_t> m_entity_records;
    ResourceHandle m_map_handle;
    std::unordered_map<std::string, Spawner> m_spawners;
};

}  // namespace kel
