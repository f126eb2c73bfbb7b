// Movement on a map compiled by our own map tools: a room with a 10-unit ledge,
// a 16-unit ledge and a wall, each in its own lane along +y.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "kel/engine/map_compilation.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"
#include "support/bsp_writer.h"
#include "support/collision_scene.h"
#include "support/log_capture.h"
#include "support/map_source.h"
#include "support/test_paths.h"

namespace kel {
namespace {

// One frame at 60 frames per second.
constexpr float kDt = 1.0f / 60.0f;
// Height at which the character's position settles when standing on the room floor; the ledge
// tests add the ledge height to it.
constexpr float kRestingZ = 28.04f;

using test::box_brush;

// Room interior x 0..528, y 0..1024, z 0..256. Lanes: x 0..160 a 10-unit ledge,
// x 176..336 a 16-unit ledge, x 352..528 a wall, all starting at y = 300.
std::string course_source() {
    // The "wad" key names start.wad, which SetUp writes beside this source.
    std::string map = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"start.wad\"\n";
    map += box_brush({-16, -16, -16}, {544, 1040, 0});     // floor
    map += box_brush({-16, -16, 256}, {544, 1040, 272});   // ceiling
    map += box_brush({-16, -16, 0}, {0, 1040, 256});       // walls
    map += box_brush({528, -16, 0}, {544, 1040, 256});
    map += box_brush({0, -16, 0}, {528, 0, 256});
    map += box_brush({0, 1024, 0}, {528, 1040, 256});
    map += box_brush({0, 300, 0}, {160, 1024, 10});        // 10-unit ledge
    map += box_brush({176, 300, 0}, {336, 1024, 16});      // 16-unit ledge
    map += box_brush({352, 300, 0}, {528, 340, 256});      // wall
    // The player start sits in the 10-unit ledge lane at x = 80, short of the ledges at y = 300.
    map += "}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"80 100 32\"\n}\n";
    return map;
}

class CompiledMapMovement : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path tools = test::source_dir() / "tools" / "map_compiler";
        // The test is skipped, not failed, when either compiler binary is missing.
        if (!std::filesystem::exists(tools / "qbsp") || !std::filesystem::exists(tools / "light")) {
            GTEST_SKIP() << "map tools not built (targets qbsp and light): skipping compiled-map movement";
        }
        dir = test::make_temp_dir("collision_course");
        // The working directory is switched for the fixture's lifetime; TearDown restores it
        // before deleting the directory.
        cwd = std::make_unique<test::ScopedWorkingDirectory>(dir);
        // One archive: its palette for the engine, its 64 x 64 brick texture for the map.
        test::WadWriter archive;
        archive.add_palette("palette", test::ramp_palette());
        // Every pixel of the texture uses the same palette index.
        archive.add_texture("wall_brick", 64, 64, std::vector<std::uint8_t>(64 * 64, 7));
        std::filesystem::create_directories("assets/maps");
        // Written both under assets/maps in the working directory and next to course.map.
        archive.write("assets/maps/start.wad");
        archive.write(dir / "start.wad");
        std::ofstream(dir / "course.map") << course_source();

        test::LogCapture log;
        const bool compiled = compile_map((dir / "course.map").string(), tools.string());
        std::string lines;
        // The compiler's log lines become the failure message when compilation fails.
        for (const test::LogLine& line : log.lines()) lines += line.text + "\n";
        ASSERT_TRUE(compiled) << lines;
        // Compilation leaves course.bsp next to course.map.
        const ResourceHandle handle = resources.load((dir / "course.bsp").string(), ResourceType::Bsp);
        ASSERT_FALSE(handle.is_null());
        const entt::entity map = scene.create();
        // The compiled world becomes one fixed, solid collision entity that every test walks
        // against.
        scene.registry.emplace<CollisionComponent>(
            map, scene.world.build_map_collision(*resources.get<BspResource>(handle)), CollisionCallback{}, kel::CollisionMotion::Fixed, true);
    }

    void TearDown() override {
        cwd.reset();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // Spawns the character 1 unit above its resting height at y = 100 in the given lane. It
    // settles for 30 frames (half a second), then walks forward, towards the obstacles at y = 300,
    // for the given number of frames.
    void walk_lane(float x, int frames) {
        player = scene.add_character({x, 100, kRestingZ + 1.0f});
        for (int frame = 0; frame < 30; ++frame) scene.step(kDt);
        scene.input.forward = true;
        for (int frame = 0; frame < frames; ++frame) scene.step(kDt);
    }

    glm::vec3 position() { return scene.registry.get<TransformComponent>(player).position; }

    std::filesystem::path dir;
    std::unique_ptr<test::ScopedWorkingDirectory> cwd;
    ResourceManager resources;
    test::CollisionScene scene;
    entt::entity player = entt::null;
};

TEST_F(CompiledMapMovement, ClimbsTheTenUnitStep) {
    // 120 frames is two seconds of walking.
    walk_lane(80, 120);
    EXPECT_GT(position().y, 320.0f);
    // Standing on the ledge puts the character exactly 10 units above its floor height.
    EXPECT_NEAR(position().z, kRestingZ + 10.0f, 0.05f);
}

TEST_F(CompiledMapMovement, StopsAtTheSixteenUnitStep) {
    walk_lane(256, 120);
    // The character stays short of the ledge face at y = 300 and keeps its floor height.
    EXPECT_LE(position().y, 290.1f);
    EXPECT_NEAR(position().z, kRestingZ, 0.05f);
}

TEST_F(CompiledMapMovement, StopsAtTheWall) {
    walk_lane(440, 120);
    EXPECT_LE(position().y, 290.1f);
    // It stops close in front of the wall's near face at y = 300, not well before it.
    EXPECT_GT(position().y, 289.0f);
}

TEST_F(CompiledMapMovement, FliesThroughTheWall) {
    // Fly mode is toggled before the walk; in it the character passes the wall's far face at y =
    // 340.
    scene.input.toggle_fly = true;
    walk_lane(440, 90);
    EXPECT_GT(position().y, 350.0f);
}

TEST_F(CompiledMapMovement, JumpsAndLands) {
    player = scene.add_character({80, 100, kRestingZ + 1.0f});
    for (int frame = 0; frame < 30; ++frame) scene.step(kDt);
    // The jump is held from here on; after two seconds the character must have risen more than 50
    // above rest and landed again.
    scene.input.jump = true;
    float highest = position().z;
    for (int frame = 0; frame < 120; ++frame) {
        scene.step(kDt);
        highest = std::max(highest, position().z);
    }
    EXPECT_GT(highest - kRestingZ, 50.0f);
    EXPECT_NEAR(position().z, kRestingZ, 0.05f);
}

TEST_F(CompiledMapMovement, ARayFromInsideABoxDoesNotReportIt) {
    const entt::entity crate = scene.create({80, 100, 40});
    // The crate spans y 84..116 and z 24..56 around its centre.
    scene.registry.emplace<CollisionComponent>(crate, make_collision_shape<btBoxShape>(btVector3(16, 16, 16)),
                                               CollisionCallback{}, kel::CollisionMotion::Fixed, true);
    // The step is run so the crate's object is placed in the world before rays are sent.
    scene.collision_step(kDt);
    const std::vector<RayCollisionData> from_inside = scene.world.send_ray(Ray{{80, 100, 40}, {0, 1, 0}, 2000});
    ASSERT_FALSE(from_inside.empty());
    // Starting inside the crate, the ray still hits other geometry along +y, but never the crate.
    for (const RayCollisionData& hit : from_inside) EXPECT_NE(hit.entity, crate);
    const std::vector<RayCollisionData> from_outside = scene.world.send_ray(Ray{{80, 20, 40}, {0, 1, 0}, 2000});
    ASSERT_FALSE(from_outside.empty());
    // From y = 20, outside the crate, the crate is the first hit reported.
    EXPECT_EQ(from_outside.front().entity, crate);
}

}  // namespace
}  // namespace kel
