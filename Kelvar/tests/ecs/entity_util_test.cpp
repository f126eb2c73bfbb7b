/*
 * Tests the Entity handle, which pairs a registry pointer with an entity id: adding and getting
 * components, the transform setters that keep previous_position in step with position, the
 * requirements that abort on misuse, and the memory layouts and defaults of several components.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "kel/ecs/components.h"
#include "kel/ecs/entity_util.h"

namespace {

using kel::Entity;
using kel::TransformComponent;
using kel::VelocityComponent;

// Every helper-made entity starts with a default TransformComponent, which the transform setters
// require.
Entity make_entity(entt::registry& registry) {
    Entity entity(&registry, registry.create());
    entity.add_component<TransformComponent>();
    return entity;
}

TEST(EntityHandle, FreshTransformIsAtTheOriginUnrotatedAndUnitScaled) {
    entt::registry registry;
    const TransformComponent& t = make_entity(registry).get_component<TransformComponent>();
    EXPECT_EQ(t.position, glm::vec3(0.0f));
    EXPECT_EQ(t.rotation.x, 0.0f);
    EXPECT_EQ(t.rotation.y, 0.0f);
    EXPECT_EQ(t.rotation.z, 0.0f);
    EXPECT_EQ(t.rotation.w, 1.0f);
    EXPECT_EQ(t.scale, glm::vec3(1.0f));
    EXPECT_EQ(t.previous_position, glm::vec3(0.0f));
}

TEST(EntityHandle, AddComponentKeepsAnExistingComponentAndChains) {
    entt::registry registry;
    Entity entity = make_entity(registry);
    // Each add_component returns the handle so calls chain; a second add of a type already present
    // leaves the first value, so velocity stays (0, 0, 5).
    entity.add_component<VelocityComponent>(glm::vec3(0.0f, 0.0f, 5.0f))
        .add_component<VelocityComponent>(glm::vec3(1.0f, 0.0f, 0.0f))
        .add_component<kel::DeathComponent>()
        .add_component<kel::DeathComponent>();
    EXPECT_EQ(entity.get_component<VelocityComponent>().velocity, glm::vec3(0.0f, 0.0f, 5.0f));
    EXPECT_TRUE(registry.all_of<kel::DeathComponent>(entity.id()));
}

TEST(EntityHandle, EverySetterResetsPreviousPositionToThePosition) {
    entt::registry registry;
    Entity entity = make_entity(registry);
    entity.set_position({10.0f, 20.0f, 30.0f});
    TransformComponent& t = entity.get_component<TransformComponent>();
    EXPECT_EQ(t.previous_position, glm::vec3(10.0f, 20.0f, 30.0f));

    t.position = {1.0f, 2.0f, 3.0f};  // as the velocity system moves it
    // Setting rotation also copies the current position (1, 2, 3) into previous_position, not the
    // last position set through the handle.
    entity.set_rotation(glm::angleAxis(0.5f, glm::vec3(0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(t.previous_position, glm::vec3(1.0f, 2.0f, 3.0f));
    // angleAxis stores the sine of half the angle in the axis component, so 0.5 radians about z
    // gives sin(0.25).
    EXPECT_FLOAT_EQ(t.rotation.z, std::sin(0.25f));

    t.position = {4.0f, 5.0f, 6.0f};
    // set_scale returns the handle, so set_position chains and leaves previous_position equal to
    // the new position.
    entity.set_scale({2.0f, 2.0f, 2.0f}).set_position({7.0f, 8.0f, 9.0f});
    EXPECT_EQ(t.scale, glm::vec3(2.0f));
    EXPECT_EQ(t.previous_position, glm::vec3(7.0f, 8.0f, 9.0f));
}

TEST(EntityHandleDeathTest, RequirementsNameTheirConditions) {
    entt::registry registry;
    Entity bare(&registry, registry.create());
    EXPECT_DEATH(bare.set_position({1.0f, 0.0f, 0.0f}), "m_reg.any_of<TransformComponent>\\(m_entity\\)");
    EXPECT_DEATH(bare.get_component<VelocityComponent>(), "m_reg.any_of<T>\\(m_entity\\)");
    registry.destroy(bare.id());
    // After destroy the handle still holds the id, so add_component fails its validity requirement
    // instead of adding to a dead entity.
    EXPECT_DEATH(bare.add_component<VelocityComponent>(), "m_reg.valid\\(m_entity\\)");
}

// Layouts other parts copy from: quaternions as x, y, z, w; a point light's first
// 16 bytes are colour then range; PointLight is four floats and 16 zero bytes.
TEST(Components, LayoutsAndDefaults) {
    const glm::quat q(4.0f, 1.0f, 2.0f, 3.0f);  // glm's constructor takes w first
    float stored[4];
    std::memcpy(stored, &q, sizeof(stored));
    EXPECT_EQ(stored[0], 1.0f);
    EXPECT_EQ(stored[3], 4.0f);
    // Position, rotation, scale and previous_position take 12 + 16 + 12 + 12 = 52 bytes with no
    // padding.
    static_assert(sizeof(TransformComponent) == 52);
    static_assert(offsetof(kel::PointLightComponent, range) == 12);
    static_assert(sizeof(kel::PointLight) == 32);
    static_assert(std::is_empty_v<kel::DeathComponent>);

    EXPECT_EQ(kel::FollowComponent{}.target, entt::null);
    EXPECT_EQ(kel::AxisRenderComponent{}.length, 1.0f);
    EXPECT_TRUE(kel::MeshRenderComponent{}.mesh.is_null());
    EXPECT_EQ(kel::CameraComponent{}.projection, glm::mat4(1.0f));
}

}  // namespace
