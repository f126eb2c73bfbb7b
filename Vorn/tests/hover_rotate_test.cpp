/*
 * Tests hover_system, which finds the ground below a Hover entity and bobs the entity above that
 * height, and rotate_system, which turns a Rotate entity about an axis. After a floor is added,
 * the world must be ticked once so that the downward probe can hit it. The tests call the systems
 * directly with fixed time steps.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "game_test_world.h"
#include "levels/levels.h"

namespace {

class HoverTest : public vorn::test::GameTestWorld {
protected:
    entt::entity hovering(const glm::vec3& at, float frequency = 4.0f) {
        kel::Entity e = m_world.create_entity("hovering");
        e.set_position(at);
        vorn::Hover hover;
        hover.frequency = frequency;
        e.add_component<vorn::Hover>(hover);
        return e.id();
    }
    glm::vec3 position(entt::entity e) { return registry().get<kel::TransformComponent>(e).position; }
};

TEST_F(HoverTest, PickupSettlesAboveTheFloorAndBobsBetween20And26Units) {
    add_floor(-50.0f);
    m_world.tick(0.0f);  // places the floor in the collision world
    vorn::spawn_item_pickup(m_world, 0, 0, glm::vec3(10.0f, 20.0f, -20.0f));  // 30 above the floor
    const entt::entity item = newest<vorn::PickUp>();

    vorn::hover_system(registry(), m_world, 0.01f);
    const vorn::Hover& hover = registry().get<vorn::Hover>(item);
    // base takes the height of the ground hit, the floor top at -50, not the spawn height of -20.
    EXPECT_NEAR(hover.base.z, -50.0f, 0.05f);
    // At time 0 the height is base + 23, the midpoint of the 20 to 26 band that the loop checks.
    EXPECT_NEAR(position(item).z, -50.0f + 23.0f, 0.05f) << "the first tick uses time 0";

    float lowest = 1e9f, highest = -1e9f;
    // 400 steps of 0.01 s give 4 s, enough for the bob to reach both ends of its band, while x and
    // y must stay fixed.
    for (int i = 0; i < 400; ++i) {
        vorn::hover_system(registry(), m_world, 0.01f);
        const glm::vec3 p = position(item);
        EXPECT_FLOAT_EQ(p.x, 10.0f);
        EXPECT_FLOAT_EQ(p.y, 20.0f);
        lowest = std::min(lowest, p.z + 50.0f);
        highest = std::max(highest, p.z + 50.0f);
    }
    EXPECT_NEAR(lowest, 20.0f, 0.1f);
    EXPECT_NEAR(highest, 26.0f, 0.1f);
}

TEST_F(HoverTest, WithoutGroundTheObjectStaysAndKeepsProbing) {
    const entt::entity e = hovering(glm::vec3(300.0f, 300.0f, 300.0f));
    vorn::hover_system(registry(), m_world, 0.1f);
    EXPECT_EQ(position(e), glm::vec3(300.0f, 300.0f, 300.0f));
    // A base of -1 on every axis is what the system leaves while no ground has been found; the
    // next call probes again.
    EXPECT_EQ(registry().get<vorn::Hover>(e).base, glm::vec3(-1.0f));

    add_floor(100.0f);
    m_world.tick(0.0f);
    vorn::hover_system(registry(), m_world, 0.1f);
    EXPECT_NEAR(registry().get<vorn::Hover>(e).base.z, 100.0f, 0.05f);
    EXPECT_NEAR(position(e).z, 123.0f, 0.05f);
}

TEST_F(HoverTest, ZeroFrequencyFindsTheGroundButDoesNotMove) {
    add_floor(0.0f);
    m_world.tick(0.0f);
    const entt::entity e = hovering(glm::vec3(0.0f, 0.0f, 70.0f), 0.0f);
    vorn::hover_system(registry(), m_world, 0.1f);
    EXPECT_NEAR(registry().get<vorn::Hover>(e).base.z, 0.0f, 0.05f);
    EXPECT_EQ(position(e), glm::vec3(0.0f, 0.0f, 70.0f));
    // With frequency 0, time does not advance and the position stays put, even though the ground
    // is found.
    EXPECT_FLOAT_EQ(registry().get<vorn::Hover>(e).time, 0.0f);
}

TEST_F(HoverTest, RotationTurnsOnTheLeftOfTheCurrentRotation) {
    kel::Entity e = m_world.create_entity("spinner");
    const glm::quat tilt(glm::vec3(0.5f, 0.0f, 0.0f));
    e.set_rotation(tilt);
    e.add_component<vorn::Rotate>(vorn::Rotate{glm::vec3(0.0f, 0.0f, 1.0f), 2.0f});
    for (int i = 0; i < 10; ++i) vorn::rotate_system(registry(), 0.05f);

    // 10 steps of 0.05 s at 2 rad/s give 1 rad about z, multiplied on the left of the tilt.
    const glm::quat expected = glm::quat(glm::vec3(0.0f, 0.0f, 1.0f)) * tilt;  // 2 rad/s for 0.5 s
    const glm::quat actual = registry().get<kel::TransformComponent>(e.id()).rotation;
    // The absolute dot product is used because q and -q are the same rotation; a value of 1 means
    // the rotations match.
    EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, 1e-5f);
    const glm::quat wrong_side = tilt * glm::quat(glm::vec3(0.0f, 0.0f, 1.0f));
    // The result must differ from multiplying on the right, which tells a turn about the fixed
    // axis apart from a turn about the tilted one.
    EXPECT_LT(std::abs(glm::dot(actual, wrong_side)), 0.999f);
}

}  // namespace
