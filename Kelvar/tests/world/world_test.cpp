/*
 * Tests World's level lifecycle against small BSP files written by the MapFixture helpers. SetUp
 * registers plain-function begin-play and tick callbacks, passing the World itself as the Engine*
 * user pointer. Through the global g_game, begin_play registers the info_thing spawner and creates
 * cameras, and the callbacks record into TestGame. The tests follow load_map, start_map and
 * start_without_map through failures, reloads and map switches. They check the camera fallback,
 * the deferred deletion of collision objects across ticks and level switches, and load_asset
 * caching.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "kel/collision/collision_shapes.h"
#include "kel/ecs/components.h"
#include "kel/platform/arena.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"
#include "kel/world/world.h"
#include "support/log_capture.h"
#include "support/map_fixture.h"

namespace {

using kel::World;

// Game-side state the level functions of these tests record into. The World hands
// its level functions an opaque user pointer; these tests pass the World itself.
struct TestGame {
    // Each spawned entity is recorded as "classname:name", with an empty name when the property is
    // missing.
    std::vector<std::string> spawned;
    // How many cameras begin_play creates. With 0, start_map adds its default camera.
    int cameras_to_create = 0;
    int begin_play_calls = 0;
    int ticks = 0;
};
// Set in SetUp and cleared in TearDown. The callbacks are function pointers without captures, so
// this is their only route to the fixture's TestGame.
TestGame* g_game = nullptr;

void record_spawn(World& world, const kel::bsp_entity_t& entity) {
    g_game->spawned.push_back(entity.classname + ":" + (entity.has_property("name") ? entity.get_property("name") : ""));
    (void)world;
}

void begin_play(kel::Engine& engine) {
    // Valid only because SetUp passes &m_world as the user pointer. No Engine member is ever
    // reached through it.
    World& world = *reinterpret_cast<World*>(&engine);  // the tests pass the world as the user
    ++g_game->begin_play_calls;
    // Registered inside begin_play. Because spawned entries appear after start_map, begin_play
    // must run before the map's entities are spawned.
    world.m_map.register_spawner("info_thing", record_spawn);
    for (int i = 0; i < g_game->cameras_to_create; ++i) {
        world.create_entity("camera" + std::to_string(i)).add_component<kel::CameraComponent>();
    }
}

void tick(kel::Engine&, float) { ++g_game->ticks; }

class WorldTest : public kel::test::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        g_game = &m_game;
        // The World pointer travels as an Engine* only to fit the callback signature, and
        // begin_play turns it back into a World*.
        m_world.set_begin_play(begin_play, reinterpret_cast<kel::Engine*>(&m_world));
        m_world.set_tick(tick, reinterpret_cast<kel::Engine*>(&m_world));
    }
    void TearDown() override {
        g_game = nullptr;
        MapFixture::TearDown();
    }

    static std::string write_map(const std::string& name, const std::string& extra_entities = "") {
        // The extra entity text is appended after the fixture map's own entities, and the name is
        // returned so it can be passed straight to load_map.
        kel::test::BspWriter w = one_face_map();
        w.entities += extra_entities;
        w.write(name);
        return name;
    }
    std::vector<std::string> entity_names() {
        std::vector<std::string> names;
        for (auto [e, name] : m_world.m_registry.view<kel::NameComponent>().each()) {
            (void)e;
            names.push_back(name.name);
        }
        return names;
    }
    // Counting by name catches duplicates, such as a second "map" entity or default camera.
    std::size_t count_named(const std::string& wanted) {
        std::size_t n = 0;
        for (const std::string& name : entity_names()) n += name == wanted;
        return n;
    }

    TestGame m_game;
    kel::ResourceManager m_resources;
    World m_world{&m_resources, nullptr};
};

// A new entity gets an identity transform: origin position, unit scale and an identity quaternion.
TEST_F(WorldTest, CreatedEntitiesHaveADefaultTransformAndTheirName) {
    kel::Entity e = m_world.create_entity("crate");
    const auto& t = e.get_component<kel::TransformComponent>();
    EXPECT_EQ(t.position, glm::vec3(0.0f));
    EXPECT_EQ(t.scale, glm::vec3(1.0f));
    EXPECT_EQ(t.rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(e.get_component<kel::NameComponent>().name, "crate");
}

TEST_F(WorldTest, StartingAMapSpawnsInTextOrderAndAddsTheMapAndADefaultCamera) {
    const std::string path = write_map("a.bsp",
                                       "{\n\"classname\" \"info_thing\"\n\"name\" \"first\"\n}\n"
                                       "{\n\"classname\" \"unknown_class\"\n}\n"
                                       "{\n\"classname\" \"info_thing\"\n\"name\" \"second\"\n}\n");
    kel::test::LogCapture capture;
    ASSERT_TRUE(m_world.load_map(path));
    m_world.start_map();

    // unknown_class has no spawner and is skipped without breaking the order of the others.
    EXPECT_EQ(m_game.spawned, (std::vector<std::string>{"info_thing:first", "info_thing:second"}));
    EXPECT_EQ(m_game.begin_play_calls, 1);
    EXPECT_EQ(count_named("map"), 1u);
    EXPECT_EQ(count_named("kel_default_camera"), 1u);
    EXPECT_EQ(capture.count(kel::LOG_WARNING, "No camera was found. Spawning one in at {0,0,0}"), 1);

    const entt::entity camera = m_world.get_camera();
    ASSERT_NE(camera, entt::null);
    EXPECT_EQ(m_world.m_registry.get<kel::TransformComponent>(camera).position, glm::vec3(0.0f));

    // The map entity carries the map's static collision object.
    for (auto [e, name, collision] : m_world.m_registry.view<kel::NameComponent, kel::CollisionComponent>().each()) {
        (void)e;
        EXPECT_EQ(name.name, "map");
        EXPECT_NE(collision.collision_object, nullptr);
        EXPECT_EQ(collision.movable, kel::CollisionMotion::Fixed);
        EXPECT_TRUE(collision.solid);
    }
}

TEST_F(WorldTest, CameraTrackerKeepsTheFirstAndFallsBackToTheNewestRemaining) {
    m_game.cameras_to_create = 3;
    ASSERT_TRUE(m_world.load_map(write_map("a.bsp")));
    kel::test::LogCapture capture;
    m_world.start_map();
    // begin_play created cameras, so no default camera and no warning.
    EXPECT_EQ(capture.count("No camera was found"), 0);

    std::vector<entt::entity> cameras;
    for (const std::string name : {"camera0", "camera1", "camera2"}) {
        for (auto [e, n] : m_world.m_registry.view<kel::NameComponent>().each()) {
            if (n.name == name) cameras.push_back(e);
        }
    }
    ASSERT_EQ(cameras.size(), 3u);
    EXPECT_EQ(m_world.get_camera(), cameras[0]);

    // After the first tracked camera is destroyed, get_camera falls back to the most recently
    // created remaining one. With none left it returns entt::null.
    m_world.m_registry.destroy(cameras[0]);
    EXPECT_EQ(m_world.get_camera(), cameras[2]) << "the most recently added remaining camera";
    m_world.m_registry.destroy(cameras[1]);
    EXPECT_EQ(m_world.get_camera(), cameras[2]);
    m_world.m_registry.destroy(cameras[2]);
    EXPECT_EQ(m_world.get_camera(), entt::null);
}

TEST_F(WorldTest, FailedLoadLeavesTheRunningLevelAsItIs) {
    ASSERT_TRUE(m_world.load_map(write_map("a.bsp")));
    m_world.start_map();
    const std::size_t entities = entity_names().size();
    const kel::ResourceHandle running = m_world.m_map.m_map_handle;

    // A map that is not there, and a damaged file of the map that is running.
    kel::test::LogCapture capture;
    EXPECT_FALSE(m_world.load_map("missing.bsp"));
    EXPECT_EQ(capture.count(kel::LOG_ERROR, "loading map missing.bsp failed"), 1);

    // Forty 0xFF bytes are not a readable map, so the running map's own file now fails to load.
    kel::test::write_file("a.bsp", std::vector<std::uint8_t>(40, 0xFF));
    EXPECT_FALSE(m_world.load_map("a.bsp"));
    EXPECT_EQ(capture.count(kel::LOG_ERROR, "loading map a.bsp failed"), 1);

    // Both failures leave the running level whole: same handle, still loaded, same entities and a
    // camera.
    EXPECT_EQ(m_world.m_map.m_map_handle, running);
    EXPECT_TRUE(m_resources.is_loaded(running)) << "the running map stays loaded";
    EXPECT_EQ(entity_names().size(), entities);
    EXPECT_NE(m_world.get_camera(), entt::null);
}

// Reloading reads the file twice (a trial, then the real read); the messages
// of a read are logged once, as for a first load, unless the trial fails.
TEST_F(WorldTest, ReloadingLogsEachLoaderMessageOnce) {
    const std::string path = write_map("a.bsp", "{\n\"classname\" \"info_thing\"\n}\n");
    std::vector<std::string> first_load;
    {
        kel::test::LogCapture capture;
        ASSERT_TRUE(m_world.load_map(path));
        for (const kel::test::LogLine& line : capture.lines()) first_load.push_back(line.text);
    }
    ASSERT_FALSE(first_load.empty()) << "the fixture map's load says something";
    m_world.start_map();

    kel::test::LogCapture capture;
    ASSERT_TRUE(m_world.load_map(path));
    std::vector<std::string> reload;
    for (const kel::test::LogLine& line : capture.lines()) reload.push_back(line.text);
    EXPECT_EQ(reload, first_load);

    // A trial that fails is the last read: its messages are the ones that explain.
    capture.clear();
    kel::test::write_file(path, std::vector<std::uint8_t>(40, 0xFF));
    EXPECT_FALSE(m_world.load_map(path));
    // At least two lines: the reader's reason and the world's own error.
    EXPECT_GE(capture.lines().size(), 2u) << "the reader's reason and the world's error";
    EXPECT_EQ(capture.count(kel::LOG_ERROR, "loading map a.bsp failed"), 1);
}

// The file reads in the trial but not in the real read (it changed in between):
// the running map is gone, and the world names no map rather than an unloaded one.
TEST_F(WorldTest, AReloadWhoseRealReadFailsLeavesNoMapBehind) {
    ASSERT_TRUE(m_world.load_map(write_map("a.bsp")));
    m_world.start_map();
    // Every later Bsp load now returns null, so this load fails after the running map was already
    // released.
    m_resources.set_loader(kel::ResourceType::Bsp,
                           [](kel::ResourceManager&, const std::string&) -> kel::Resource* { return nullptr; });
    kel::test::LogCapture capture;
    EXPECT_FALSE(m_world.load_map("a.bsp"));
    EXPECT_EQ(capture.count(kel::LOG_ERROR, "loading map a.bsp failed"), 1);
    // The world then reports no map and an invalid handle with an empty path, and the registry is
    // empty.
    EXPECT_FALSE(m_world.has_map());
    EXPECT_FALSE(m_world.m_map.m_map_handle.is_valid());
    EXPECT_TRUE(m_world.current_map_path().empty());
    EXPECT_TRUE(entity_names().empty()) << "nothing of the lost level is left";

    // The game's menu then comes up over an empty scene with the default camera.
    m_game.begin_play_calls = 0;
    // Without a map, begin_play still runs and only the default camera is created.
    m_world.start_without_map();
    EXPECT_EQ(m_game.begin_play_calls, 1);
    EXPECT_EQ(entity_names(), std::vector<std::string>{"kel_default_camera"});
    EXPECT_NE(m_world.get_camera(), entt::null);
}

TEST_F(WorldTest, LoadingTheSameMapAgainReadsItFromDisk) {
    ASSERT_TRUE(m_world.load_map(write_map("a.bsp", "{\n\"classname\" \"info_thing\"\n\"name\" \"old\"\n}\n")));
    m_world.start_map();
    // The file is rewritten under the same name. The next load_map must read it again, not reuse
    // the loaded resource.
    write_map("a.bsp", "{\n\"classname\" \"info_thing\"\n\"name\" \"new\"\n}\n");
    m_game.spawned.clear();
    ASSERT_TRUE(m_world.load_map("a.bsp"));
    m_world.start_map();
    EXPECT_EQ(m_game.spawned, std::vector<std::string>{"info_thing:new"});
}

TEST_F(WorldTest, SwitchingMapsUnloadsThePreviousOne) {
    ASSERT_TRUE(m_world.load_map(write_map("a.bsp")));
    const kel::ResourceHandle a = m_world.m_map.m_map_handle;
    // Loading b releases a at once and clears the registry, even before start_map.
    ASSERT_TRUE(m_world.load_map(write_map("b.bsp")));
    EXPECT_FALSE(m_resources.is_loaded(a));
    EXPECT_TRUE(m_resources.is_loaded(m_world.m_map.m_map_handle));
    EXPECT_TRUE(m_world.m_registry.view<kel::NameComponent>().empty()) << "the registry is cleared for the new map";
}

TEST_F(WorldTest, StartWithoutAnyLoadedMapDoesNothing) {
    kel::test::LogCapture capture;
    // With no map loaded, start_map does nothing: no begin_play and no entities.
    m_world.start_map();
    EXPECT_EQ(m_game.begin_play_calls, 0);
    EXPECT_TRUE(entity_names().empty());
}

TEST_F(WorldTest, TickRunsTheGameThenDeletesRemovedCollisionObjects) {
    ASSERT_TRUE(m_world.load_map(write_map("a.bsp")));
    m_world.start_map();
    kel::Entity box = m_world.create_entity("box");
    box.add_component<kel::CollisionComponent>(kel::make_collision_shape<btBoxShape>(btVector3(4, 4, 4)),
                                               kel::CollisionCallback{}, kel::CollisionMotion::Fixed, false);
    const int objects = m_world.m_collision_world.bullet_world().getNumCollisionObjects();
    // Destroying the entity takes its object out of the Bullet world at once, but the object is
    // kept in m_pending_deletes until the next tick finishes.
    m_world.m_registry.destroy(box.id());
    EXPECT_EQ(m_world.m_collision_world.bullet_world().getNumCollisionObjects(), objects - 1);
    EXPECT_EQ(m_world.m_pending_deletes.size(), 1u) << "kept until the end of the next tick";
    // tick runs the game callback and then frees the pending objects.
    m_world.tick(0.016f);
    EXPECT_EQ(m_game.ticks, 1);
    EXPECT_TRUE(m_world.m_pending_deletes.empty());
}

// Over the main menu the game is paused and the world never ticks, while saves
// keep reloading the map: each switch must delete the collision objects the old
// level left, not queue them for a tick that does not come.
TEST_F(WorldTest, LevelSwitchesWithoutTicksLeaveNoCollisionObjectsBehind) {
    const std::string map = write_map("a.bsp");
    ASSERT_TRUE(m_world.load_map(map));
    m_world.start_map();
    const int objects = m_world.m_collision_world.bullet_world().getNumCollisionObjects();
    struct Switch {
        const char* name;
        void (*run)(World& world, const std::string& map);
    };
    const Switch switches[] = {
        {"reload and start",
         [](World& w, const std::string& m) {
             ASSERT_TRUE(w.load_map(m));
             w.start_map();
         }},
        {"restart", [](World& w, const std::string&) { w.start_map(); }},
        {"start without a map", [](World& w, const std::string&) { w.start_without_map(); }},
    };
    for (const Switch& level_switch : switches) {
        // Five rounds of each kind of switch. Any object left over from a switch would show up as
        // pending entries or as a count above the baseline.
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(m_world.load_map(map));
            m_world.start_map();
            level_switch.run(m_world, map);
        }
        EXPECT_TRUE(m_world.m_pending_deletes.empty()) << level_switch.name;
        EXPECT_LE(m_world.m_collision_world.bullet_world().getNumCollisionObjects(), objects) << level_switch.name;
    }
    EXPECT_EQ(m_game.ticks, 0);
}

// A pickup's first ground probe runs before any collision step: objects added
// since must already stand where their entities are.
TEST_F(WorldTest, CollisionObjectsStartWhereTheirEntityStands) {
    kel::Entity block = m_world.create_entity("block");
    // Position and rotation are set before the collision component is added, and the object takes
    // that transform when it is added: x 500 and 0.5 radians about z.
    block.set_position(glm::vec3(500.0f, 0.0f, 0.0f))
        .set_rotation(glm::angleAxis(0.5f, glm::vec3(0.0f, 0.0f, 1.0f)))
        .add_component<kel::CollisionComponent>(kel::make_collision_shape<btBoxShape>(btVector3(16, 16, 16)),
                                                kel::CollisionCallback{}, kel::CollisionMotion::Fixed, true);
    const btTransform& placed = block.get_component<kel::CollisionComponent>().collision_object->getWorldTransform();
    EXPECT_FLOAT_EQ(placed.getOrigin().x(), 500.0f);
    EXPECT_NEAR(placed.getRotation().getAngle(), 0.5f, 1e-5f);

    const glm::vec3 down(0.0f, 0.0f, -1.0f);
    // Rays go straight down from z 100 for 200 units, through the block's z range of -16..16 at x
    // 500. At the origin nothing lies in the path.
    EXPECT_TRUE(m_world.m_collision_world.send_ray(kel::Ray{{0.0f, 0.0f, 100.0f}, down, 200.0f}).empty())
        << "nothing at the origin";
    const auto hits = m_world.m_collision_world.send_ray(kel::Ray{{500.0f, 0.0f, 100.0f}, down, 200.0f});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits.front().entity, block.id());
}

TEST_F(WorldTest, LoadAssetWithoutReloadReturnsTheCachedHandle) {
    int reads = 0;
    m_resources.set_loader(kel::ResourceType::Texture, [&](kel::ResourceManager&, const std::string&) -> kel::Resource* {
        ++reads;
        return kel::arena_new<kel::TextureResource>();
    });
    // Without reload, the second call returns the cached handle and the loader runs once.
    const kel::ResourceHandle first = m_world.load_asset("t.png", kel::ResourceType::Texture, false);
    EXPECT_EQ(m_world.load_asset("t.png", kel::ResourceType::Texture, false), first);
    EXPECT_EQ(reads, 1);
    // With reload, the file is read again (reads becomes 2) but the same handle comes back.
    EXPECT_EQ(m_world.load_asset("t.png", kel::ResourceType::Texture, true), first);
    EXPECT_EQ(reads, 2);
}

}  // namespace
