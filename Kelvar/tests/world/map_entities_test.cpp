/*
 * Tests how Map turns a BSP resource's entity text into records and spawns them. MapResourceHolder
 * owns an arena-built BspResource with two brush models, copies the test text into its entity
 * buffer and runs parse_entities under the path "maps/p.bsp". The tests cover which duplicate key
 * wins, how brush-model names and extents are filled in, the offset and line given in parse
 * errors, and a buffer without a terminator. They also cover the integer and vector property
 * helpers, then spawner registration, text-order spawning and reset.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "kel/platform/arena.h"
#include "kel/resources/bsp_resource.h"
#include "kel/world/map.h"
#include "support/log_capture.h"

namespace kel {
namespace {

using test::LogCapture;

// A map resource with brush model 1 spanning x 64..128, y 0..16, z 0..100, already centred.
struct MapResourceHolder {
    MapResourceHolder() : map(arena_new<BspResource>()) {
        map->m_num_models = 2;
        // Fields in order: bounds, then the centre (96, 7.5, 50) that a "*1" entity takes as its
        // origin. Its half extents come out as 32, 7 and 50.
        const bsp::Model model{{64, 0, 0}, {128, 15, 100}, {96, 7.5f, 50}, {}, 0, 0, 0};
        // Two models, so "*1" is valid and "*2" is out of range. Model 0 stays default.
        map->m_models.resize(2);
        map->m_models[1] = model;
    }
    ~MapResourceHolder() { arena_delete(map); }
    bool parse(Map& m, const std::string& text) {
        map->m_entities.assign(text.begin(), text.end());
        // The parser reads up to a NUL, so this terminator is added. The full-buffer test below
        // skips it on purpose.
        map->m_entities.push_back('\0');
        return m.parse_entities("maps/p.bsp", *map);
    }
    BspResource* map;
};

// classname is last-wins ("a" then "b" gives "b"), and other keys are first-wins ("t1" over "t2").
// Keys are case-sensitive, so "Target" is its own property. origin moves into its field and is not
// kept as a property.
TEST(MapEntities, ParsesRecordsWithFirstAndLastWinsRules) {
    MapResourceHolder holder;
    Map map;
    ASSERT_TRUE(holder.parse(map,
                             "{\n\"classname\" \"worldspawn\"\n}\n"
                             "{\n\"classname\" \"a\"\n\"target\" \"t1\"\n\"target\" \"t2\"\n\"classname\" \"b\"\n"
                             "\"origin\" \"16 -32 8\"\n\"Target\" \"x\"\n}\n"));
    ASSERT_EQ(map.m_entity_records.size(), 2u);
    EXPECT_EQ(map.m_entity_records[0].classname, "worldspawn");
    EXPECT_EQ(map.m_entity_records[0].origin, glm::vec3(0.0f));
    EXPECT_TRUE(map.m_entity_records[0].properties.empty());
    const bsp_entity_t& e = map.m_entity_records[1];
    EXPECT_EQ(e.classname, "b");
    EXPECT_EQ(e.get_property("target"), "t1");
    EXPECT_EQ(e.get_property("Target"), "x");
    EXPECT_EQ(e.origin, glm::vec3(16, -32, 8));
    EXPECT_FALSE(e.has_property("origin"));
}

TEST(MapEntities, BrushModelEntitiesGetModelNameCentreAndHalfExtents) {
    MapResourceHolder holder;
    Map map;
    // The first model key wins, so "*1" is used. Its value is rewritten as map path + "/model_1",
    // and origin and half_extends come from model 1.
    ASSERT_TRUE(holder.parse(map, "{\n\"classname\" \"door\"\n\"model\" \"*1\"\n\"model\" \"*0\"\n}\n"));
    const bsp_entity_t& door = map.m_entity_records.at(0);
    EXPECT_EQ(door.get_property("model"), "maps/p.bsp/model_1");
    EXPECT_EQ(door.origin, glm::vec3(96, 7.5f, 50));
    EXPECT_EQ(door.get_property("half_extends"), "32 7 50");  // 15 / 2 truncated
}

TEST(MapEntities, BrokenTextFailsWithTheOffsetAndNoRecords) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "offset 0 (line 1): expected '{'"},
        {"{\r\n}\n", "offset 1 (line 1): expected a line feed"},
        {"{\n\"a\"\t\"b\"\n}\n", "offset 5 (line 2): expected ' '"},
        {"{\n\"a\" \"b\n}\n", "expected a closing '\"'"},
        {"{\n\"a\" \"b\"\n", "offset 10 (line 3): expected '}'"},
        {"{\n}\n{\n}", "offset 7 (line 4): expected a line feed"},
        {"{\n\"origin\" \"1.5 2 3\"\n}\n", "offset 12 (line 2): \"origin\" needs three integers"},
        {"{\n\"model\" \"3\"\n}\n", "\"model\" needs a value of the form *number"},
        {"{\n\"model\" \"*2\"\n}\n", "names brush model *2, but the map has 2 models"},
        {"{\n\"model\" \"*\"\n}\n", "names brush model *, but"},
        {"{\n\"model\" \"*1\"\n\"half_extends\" \"1 1 1\"\n}\n", "sets \"half_extends\""},
    };
    MapResourceHolder holder;
    // Each case gets a fresh Map and capture. A failed parse must keep no partial records and log
    // exactly one matching error.
    for (const auto& c : cases) {
        Map map;
        LogCapture log;
        EXPECT_FALSE(holder.parse(map, c.text)) << c.text;
        EXPECT_TRUE(map.m_entity_records.empty()) << c.text;
        EXPECT_EQ(log.count(LOG_ERROR, c.message), 1) << c.text;
    }
}

TEST(MapEntities, TextFillingTheWholeBufferStopsAtItsEnd) {
    MapResourceHolder holder;
    const std::string head = "{\n\"k\" \"";
    // Head plus padding is exactly MAX_MAP_ENTSTRING bytes with the quote never closed, so the
    // parser has to stop at the buffer end and not read past it.
    std::string text = head + std::string(bsp::MAX_MAP_ENTSTRING - head.size(), 'v');
    holder.map->m_entities.assign(text.begin(), text.end());  // no NUL anywhere
    Map map;
    LogCapture log;
    EXPECT_FALSE(map.parse_entities("p", *holder.map));
    EXPECT_EQ(log.count(LOG_ERROR, "expected a closing '\"'"), 1);
}

TEST(MapEntities, Vec3AndIntegerProperties) {
    // Three integers are required. Leading spaces, signs and trailing text after the third are
    // accepted; decimals and a missing third value are not.
    EXPECT_EQ(try_parse_vec3(" 16 -32 +8 trailing"), glm::vec3(16, -32, 8));
    EXPECT_FALSE(try_parse_vec3("1.5 2 3"));
    EXPECT_FALSE(try_parse_vec3("1 2"));
    bsp_entity_t e;
    e.properties = {{"n", " -12abc"}, {"big", "2147483648"}, {"word", "yes"}, {"on", "3"}};
    LogCapture log;
    // The leading integer is used even before trailing letters. An absent key quietly gives the
    // default. An overflow such as 2^31 or a non-number gives the default and logs one error,
    // hence the count of 2.
    EXPECT_EQ(e.get_property_or("n", 5), -12);
    EXPECT_EQ(e.get_property_or("absent", 5), 5);
    EXPECT_EQ(e.get_property_or("big", 5), 5);
    EXPECT_EQ(e.get_property_or("word", 5), 5);
    EXPECT_EQ(log.count(LOG_ERROR, "is not a 32-bit integer"), 2);
    EXPECT_TRUE(e.get_property_or("on", false));
    EXPECT_FALSE(e.get_property_or("absent", false));
}

std::vector<std::string>& spawn_log() {
    // A function-local static, shared by all three spawners, which are plain function pointers and
    // have no other place to record into.
    static std::vector<std::string> log;
    return log;
}
World* g_seen_world = nullptr;
void spawn_first(World& world, const bsp_entity_t& e) {
    g_seen_world = &world;
    spawn_log().push_back("first:" + e.get_property("id"));
}
void spawn_second(World&, const bsp_entity_t& e) { spawn_log().push_back("second:" + e.get_property("id")); }
void spawn_other(World&, const bsp_entity_t& e) { spawn_log().push_back("other:" + e.get_property("id")); }

TEST(MapEntities, SpawnsInTextOrderThroughTheLastRegisteredSpawner) {
    MapResourceHolder holder;
    Map map;
    ASSERT_TRUE(holder.parse(map,
                             "{\n\"classname\" \"light\"\n\"id\" \"1\"\n}\n{\n\"classname\" \"other\"\n\"id\" \"2\"\n}\n"
                             "{\n\"classname\" \"nobody\"\n\"id\" \"3\"\n}\n{\n\"classname\" \"light\"\n\"id\" \"4\"\n}\n"));
    // The World is never constructed. spawn_entities and the spawners only pass the reference on
    // or compare its address, so no member may be touched.
    alignas(std::max_align_t) unsigned char storage[64] = {};
    World& world = *reinterpret_cast<World*>(storage);  // spawners only pass it on

    spawn_log().clear();
    // With no spawners registered, parsed records are skipped and nothing is called.
    map.spawn_entities(world);  // empty table: nothing is called
    EXPECT_TRUE(spawn_log().empty());

    map.register_spawner("light", &spawn_first);
    map.register_spawner("light", &spawn_second);
    map.register_spawner("other", &spawn_other);
    map.spawn_entities(world);
    // The later "light" registration replaced spawn_first, "nobody" has no spawner and is skipped,
    // and calls follow the text order.
    EXPECT_EQ(spawn_log(), (std::vector<std::string>{"second:1", "other:2", "second:4"}));

    // Registering spawn_first again replaces spawn_second, which g_seen_world confirms.
    map.register_spawner("light", &spawn_first);
    spawn_log().clear();
    map.spawn_entities(world);
    EXPECT_EQ(g_seen_world, &world);

    // reset drops records and spawners and stores the given handle as the current map.
    map.reset(ResourceHandle{7, 6});
    EXPECT_TRUE(map.m_entity_records.empty());
    EXPECT_TRUE(map.m_spawners.empty());
    EXPECT_EQ(map.m_map_handle, (ResourceHandle{7, 6}));
}

TEST(MapEntitiesDeathTest, NullSpawnerIsAProgrammingError) {
    Map map;
    // A null spawner trips an assertion at registration.
    EXPECT_DEATH(map.register_spawner("x", nullptr), "spawner != nullptr");
}

}  // namespace
}  // namespace kel
