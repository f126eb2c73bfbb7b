/*
 * Checks that touching a fog trigger copies its SetFogData colour and distance into the world's
 * renderer, but only when the other entity is the player and a renderer is attached. FogTest
 * builds box triggers whose contact callback forwards to vorn::fog_contact. The test fires those
 * callbacks directly through GameTestWorld::touch, without stepping the collision world.
 */
#include <gtest/gtest.h>

#include "game_test_world.h"
#include "kel/graphics/renderer.h"
#include "levels/levels.h"

namespace {

class FogTest : public vorn::test::GameTestWorld {
protected:
    entt::entity fog_trigger(const glm::vec3& colour, float distance) {
        kel::Entity e = m_world.create_entity("trigger_set_fog");
        e.add_component<vorn::SetFogData>(vorn::SetFogData{colour, distance});
        kel::World& world = m_world;
        e.add_component<kel::CollisionComponent>(
            kel::make_collision_shape<btBoxShape>(btVector3(50.0f, 50.0f, 50.0f)),
            [&world](kel::CollisionData data) { vorn::fog_contact(world, data); }, kel::CollisionMotion::Movable, false);
        return e.id();
    }

    kel::Renderer m_renderer{m_resources};  // never opened: only its fog settings are read
};

TEST_F(FogTest, PlayerTouchSetsTheTriggersFogAndOthersDoNot) {
    const entt::entity red = fog_trigger(glm::vec3(1.0f, 0.0f, 0.0f), 300.0f);
    const entt::entity blue = fog_trigger(glm::vec3(0.0f, 0.0f, 1.0f), 900.0f);
    const entt::entity hero = add_player();
    const entt::entity stranger = m_world.create_entity("chaser").id();

    touch(red, hero);  // no renderer yet: nothing to set, nothing breaks
    m_world.m_renderer = &m_renderer;
    // Recorded after the renderer is attached, so the stranger check compares against the
    // renderer's own starting colour rather than a fixed value.
    const glm::vec3 initial_colour = m_renderer.m_fog_colour;
    touch(red, stranger);
    EXPECT_EQ(m_renderer.m_fog_colour, initial_colour);

    touch(red, hero);
    EXPECT_EQ(m_renderer.m_fog_colour, glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(m_renderer.m_fog_distance, 300.0f);
    touch(blue, hero);
    EXPECT_EQ(m_renderer.m_fog_colour, glm::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(m_renderer.m_fog_distance, 900.0f);
    // Going back to red after blue shows that each touch overwrites the distance, instead of
    // keeping the first or the smallest one.
    touch(red, hero);
    EXPECT_FLOAT_EQ(m_renderer.m_fog_distance, 300.0f);
    // m_renderer is a FogTest member, so it is destroyed before the base class's m_world; clearing
    // the pointer first keeps the world from holding a dangling pointer.
    m_world.m_renderer = nullptr;
}

}  // namespace
