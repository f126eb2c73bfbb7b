// The numbers a player feels, read from the entities the game builds: a change
// to any of them changes how the game plays and must be deliberate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game_fixture.h"
#include "kel/resources/bsp_entity_t.h"
#include "levels/levels.h"

namespace vorn {
namespace {

// Fixture that builds entities the way a loaded map would, by running the spawner registered for a
// classname, and reads back the single component of a kind that results.
class TuningTest : public test::GameFixture {
protected:
    // Only the classname is set on the record, so the spawner runs with every other key at its
    // default. `at` throws for a classname with no spawner, so `register_spawners` must run before
    // the first call.
    void spawn(const std::string& classname) {
        kel::bsp_entity_t record;
        record.classname = classname;
        world().m_map.m_spawners.at(classname)(world(), record);
    }
    template <typename Component>
    const Component& only() {
        const auto view = registry().view<Component>();
        EXPECT_EQ(view.size(), 1u);
        return registry().get<Component>(*view.begin());
    }
};

// Order matters: spawners are registered before anything is spawned, and the player is created
// before its controller and camera are read.
TEST_F(TuningTest, WhatThePlayerFeelsStaysAsTuned) {
    register_spawners(world());
    const entt::entity player = create_player(world());
    spawn("turret");
    spawn("door_default_x");

    const auto& controller = registry().get<kel::CharacterController>(player);
    const glm::mat4& projection = registry().get<kel::CameraComponent>(controller.camera).projection;
    const TurretComponent& turret = only<TurretComponent>();
    const Door& door = only<Door>();
    // Vertical field of view and aspect as the projection holds them.
    const float field_of_view = 2.0f * std::atan(1.0f / projection[1][1]);
    // For a perspective projection [0][0] is [1][1] divided by the aspect, so the ratio gives the
    // aspect back; the expected 1.7777778 is 16/9. Likewise 1.3962634 rad is an 80 degree vertical
    // field of view.
    const float aspect = projection[1][1] / projection[0][0];

    // Each row pairs a label with the value read from the game and the tuned value, so a failure
    // names which number moved.
    struct Row { const char* what; float value; float tuned; };
    const Row rows[] = {
        {"walk speed", controller.walk_speed, 256.0f},
        {"run speed", controller.run_speed, 384.0f},
        {"jump speed", controller.jump_speed, 192.0f},
        {"gravity", controller.gravity, 9.807f},
        {"lowest step", controller.min_step_height, 0.3f},
        {"highest step", controller.max_step_height, 16.0f},
        {"friction", controller.friction, 9.5f},
        {"look sensitivity", controller.look_sensitivity, 2.0f},
        {"eye height", controller.eye_height, 24.0f},
        {"field of view (rad)", field_of_view, 1.3962634f},
        {"aspect", aspect, 1.7777778f},
        {"turret fire interval", turret.fire_interval, 0.5f},
        {"turret turn rate", turret.turn_rate, 4.0f},
        {"door opening rate", door.open_speed, 8.0f},
    };
    // The tolerance is absolute, 1e-5 for every row; the label is streamed so every mismatch is
    // reported, not only the first.
    for (const Row& row : rows) EXPECT_NEAR(row.value, row.tuned, 1e-5f) << row.what;
}

}  // namespace
}  // namespace vorn
