/*
 * Holds a map's parsed entity records and a table of spawners keyed by classname. reset clears
 * both and records the handle, so spawners must be registered after reset. spawn_entities calls
 * the matching spawner for each record.
 */
#include "kel/world/map.h"

#include "kel/core/profile.h"
#include "kel/core/require.h"
#include "kel/resources/bsp_resource.h"

namespace kel {

void Map::register_spawner(const std::string& classname, Spawner spawner) {
    KEL_REQUIRE(spawner != nullptr);
    // A second registration for the same classname replaces the first.
    m_spawners[classname] = spawner;
}

void Map::reset(ResourceHandle map_handle) {
    m_entity_records.clear();
    m_spawners.clear();
    m_map_handle = map_handle;
}

bool Map::parse_entities(const std::string& map_path, const BspResource& map) {
    KEL_PROFILE_FUNCTION();
    return parse_entity_text(map.m_entities.data(), map.m_entities.size(), map_path, map, m_entity_records);
}

void Map::spawn_entities(World& world) const {
    KEL_PROFILE_FUNCTION();
    if (m_spawners.empty()) return;
    // By index: a spawner may reach this map again through the world.
    for (std::size_t i = 0; i < m_entity_records.size(); ++i) {
        const auto it = m_spawners.find(m_entity_records[i].classname);
        // Records whose classname has no spawner are skipped without a message.
        if (it != m_spawners.end()) it->second(world, m_entity_records[i]);
    }
}

}  // namespace kel
