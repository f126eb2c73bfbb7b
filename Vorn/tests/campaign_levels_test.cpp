// The second and third levels, walked along their routes like the first: the doors
// open in turn, the locked ones only with a key found on the way, and the end is reached.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "level_walk_fixture.h"

namespace vorn {
namespace {

// Each step is checked in route order, so a Shut step for a door comes before the key is picked
// up, and an Open step for the same origin comes after it. In Yard, for example, the door at (176,
// 1320) is tried shut, the default key at (-800, 800) is taken, and then the same door must open.
struct Step {
    enum Kind { Pick, Open, Shut, Win } kind;
    glm::vec3 at;            // the pickup, the door's origin, or the level end's centre
    glm::vec3 from{0.0f};    // doors: a point on the side the player comes from
    // Only Pick steps read this name; the other kinds keep the empty default.
    const char* pickup = ""; // Pick: the pickup entity's name
};

struct LevelRoute {
    const char* name;
    const char* map;
    std::vector<Step> steps;
};

// Test names and messages show the level's name rather than the route's bytes.
void PrintTo(const LevelRoute& route, std::ostream* out) { *out << route.name; }

// The table is built on the first call and lives for the whole run, so the reference handed to the
// test instantiation stays valid.
const std::vector<LevelRoute>& routes() {
    static const std::vector<LevelRoute> table = {
        {"Yard", "assets/maps/yard.bsp",
         {{Step::Open, {192, 264, 0}, {192, 64, 0}},
          {Step::Shut, {176, 1320, 0}, {176, 1200, 0}},
          {Step::Open, {-536, 800, 0}, {0, 800, 0}},
          {Step::Pick, {-800, 800, 24}, {}, "pickup_key_default"},
          {Step::Open, {176, 1320, 0}, {176, 1200, 0}},
          {Step::Pick, {384, 1664, 24}, {}, "pickup_key_boss"},
          {Step::Open, {904, 800, 0}, {700, 800, 0}},
          {Step::Win, {1384, 800, 24}}}},
        {"Depot", "assets/maps/depot.bsp",
         {{Step::Open, {256, 392, 0}, {256, 64, 0}},
          {Step::Shut, {256, 1032, 0}, {256, 900, 0}},
          {Step::Open, {328, 688, 0}, {256, 688, 0}},
          {Step::Pick, {640, 688, 24}, {}, "pickup_key_default"},
          {Step::Open, {256, 1032, 0}, {256, 900, 0}},
          {Step::Pick, {-64, 1504, 24}, {}, "pickup_key_default"},
          {Step::Shut, {264, 1936, 0}, {256, 1800, 0}},
          {Step::Open, {256, 1576, 0}, {256, 1400, 0}},
          {Step::Pick, {400, 1856, 24}, {}, "pickup_key_boss"},
          {Step::Open, {264, 1936, 0}, {256, 1800, 0}},
          {Step::Win, {256, 2536, 24}}}},
    };
    return table;
}

class CampaignLevelsTest : public test::LevelWalkFixture, public ::testing::WithParamInterface<LevelRoute> {
protected:
    // rfind at position 0 only matches a classname that starts with "door_". The origin must lie
    // within one unit of the step's point. A miss is recorded without stopping the test, and the
    // caller asserts on the null result.
    const kel::bsp_entity_t* door_record(const glm::vec3& origin) {
        for (const kel::bsp_entity_t& entity : world().m_map.m_entity_records) {
            if (entity.classname.rfind("door_", 0) == 0 && glm::length(entity.origin - origin) < 1.0f) return &entity;
        }
        ADD_FAILURE() << "no door at (" << origin.x << ", " << origin.y << ")";
        return nullptr;
    }

    // Every leaf of the door: one for a plain door, the pair of a boss door.
    std::vector<entt::entity> leaves_of(const glm::vec3& origin, bool boss) {
        std::vector<entt::entity> found;
        for (const entt::entity entity : registry().view<Door>()) {
            // A boss door's two leaves can stand up to 128 units from the record's origin in x and
            // y, while a plain door's single leaf must be within 32. Height is left out by
            // comparing only the vec2 parts.
            const float reach = boss ? 128.0f : 32.0f;
            if (registry().get<Door>(entity).boss == boss &&
                glm::length(glm::vec2(position(entity)) - glm::vec2(origin)) < reach) {
                found.push_back(entity);
            }
        }
        // A wrong count is reported but the leaves found are still returned, so the step can go on
        // checking them.
        EXPECT_EQ(found.size(), boss ? 2u : 1u) << "leaves at (" << origin.x << ", " << origin.y << ")";
        return found;
    }

    // Counts only the live entities with this name within 48 units in x and y. This is how a Pick
    // step tells its own pickup from others of the same name elsewhere on the map.
    std::size_t alive_near(const std::string& name, const glm::vec3& point) {
        std::size_t count = 0;
        for (const entt::entity entity : alive_named(name)) {
            if (glm::length(glm::vec2(position(entity)) - glm::vec2(point)) < 48.0f) ++count;
        }
        return count;
    }

    void walk(const Step& step) {
        if (step.kind == Step::Pick) {
            // A failed ASSERT here leaves only walk. The test then carries on with the next step,
            // and SCOPED_TRACE labels the failure with that step's index.
            ASSERT_EQ(alive_near(step.pickup, step.at), 1u) << step.pickup << " is not there";
            stand_at(step.at);
            EXPECT_EQ(alive_near(step.pickup, step.at), 0u) << step.pickup << " was not picked up";
            return;
        }
        if (step.kind == Step::Win) {
            // The win image must be absent before the level end is touched, so a win shown any
            // earlier does not pass.
            EXPECT_EQ(alive("menu_you_win_image"), 0u);
            stand_at(step.at, 5);
            EXPECT_EQ(alive("menu_you_win_image"), 1u) << "touching the level end did not win";
            return;
        }
        const kel::bsp_entity_t* door = door_record(step.at);
        ASSERT_NE(door, nullptr);
        // The door's kind comes from its classname. "door_boss_x" gives boss true and along_x
        // true, and "door_default_y" gives both false.
        const bool boss = door->classname.find("boss") != std::string::npos;
        const bool along_x = door->classname.back() == 'x';
        const std::vector<entt::entity> leaves = leaves_of(step.at, boss);
        // Each leaf's position is taken before the approach, and the movement is measured against
        // it afterwards.
        std::vector<glm::vec3> closed;
        for (const entt::entity leaf : leaves) closed.push_back(position(leaf));
        stand_at(before_door(step.at, along_x, step.from), 60);
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            // A Shut door must move less than 0.01 units in all, and an Open door more than 75.
            // Leaves and their closed positions share an index.
            const float moved = glm::length(position(leaves[i]) - closed[i]);
            if (step.kind == Step::Shut) {
                EXPECT_LT(moved, 0.01f) << door->classname << " opened without a key";
            } else {
                EXPECT_GT(moved, 75.0f) << door->classname << " did not open";
            }
        }
    }
};

TEST_P(CampaignLevelsTest, TheRouteFromStartToLevelEndCanBeFinished) {
    const LevelRoute& route = GetParam();
    start_level(route.map);
    // Enemies run as in play; the route is what is tested here, not the fight.
    player().health = 9000;
    stand_at(record("info_player_start").origin);
    for (std::size_t i = 0; i < route.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        walk(route.steps[i]);
    }
    // In Yard one default key and one boss key are picked up and each is used on one door, so both
    // counts should fall back to 0.
    EXPECT_EQ(player().default_keys, 0) << "every key is spent on a door";
    EXPECT_EQ(player().boss_keys, 0);
}

// Names each instance after its level, giving for example
// NewLevels/CampaignLevelsTest.TheRouteFromStartToLevelEndCanBeFinished/Yard.
std::string route_name(const ::testing::TestParamInfo<LevelRoute>& route) { return route.param.name; }

INSTANTIATE_TEST_SUITE_P(NewLevels, CampaignLevelsTest, ::testing::ValuesIn(routes()), route_name);

// The two new levels between them place every class a level may use.
TEST(CampaignLevelsSources, TheNewLevelsUseEveryEntityClass) {
    const std::set<std::string> every_class = {
        "info_player_start", "turret", "enemy_chaser", "item_pickup", "gun_pickup", "door_default_x",
        "door_default_y", "door_boss_x", "door_boss_y", "func_door", "light", "info_null", "func_group",
        "func_detail", "func_detail_wall", "func_detail_illusionary", "set_fog", "bounding_collision",
        "info_level_end"};
    std::set<std::string> used;
    std::set<std::string> item_types;
    // The editable .map sources are read here, not the compiled .bsp files the route test loads.
    for (const char* map : {"yard.map", "depot.map"}) {
        std::ifstream file(kel::test::source_dir() / "Vorn/assets/maps" / map);
        std::stringstream text;
        text << file.rdbuf();
        const std::string source = text.str();
        // A file that cannot be opened reads as empty and stops the test here.
        ASSERT_FALSE(source.empty()) << map;
        // Only lower-case names with underscores are captured. The set keeps each class once,
        // however often it appears.
        const std::regex classname("\"classname\" \"([a-z_]+)\"");
        for (std::sregex_iterator it(source.begin(), source.end(), classname), end; it != end; ++it) {
            used.insert((*it)[1]);
        }
        // This matches only when the Type line comes straight after the origin line, which itself
        // comes straight after an item_pickup classname, each ended by a single newline. A single
        // digit is captured.
        const std::regex type("\"classname\" \"item_pickup\"\\n\"origin\" \"[^\"]*\"\\n\"Type\" \"([0-9])\"");
        for (std::sregex_iterator it(source.begin(), source.end(), type), end; it != end; ++it) {
            item_types.insert((*it)[1]);
        }
    }
    for (const std::string& name : every_class) EXPECT_EQ(used.count(name), 1u) << name << " is not used";
    // Nine distinct single-digit Type values must appear across the two maps together.
    EXPECT_EQ(item_types.size(), 9u) << "every item type appears";
}

}  // namespace
}  // namespace vorn
