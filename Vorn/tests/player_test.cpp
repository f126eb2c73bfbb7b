// The player entity and its companions, and how contacts reach the character controller.
#include <gtest/gtest.h>

#include <string>

#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/resources/resource_manager.h"
#include "kel/world/world.h"
#include "levels/levels.h"
#include "support/collision_scene.h"

namespace {

// Each test gets a fresh World over its own ResourceManager. m_resources is declared first, so it
// is built before the world that holds its address and destroyed after it.
class PlayerTest : public ::testing::Test {
protected:
    entt::registry& reg() { return m_world.m_registry; }
    std::string name_of(entt::entity e) { return reg().get<kel::NameComponent>(e).name; }

    kel::ResourceManager m_resources;
    kel::World m_world{&m_resources, nullptr};
};

TEST_F(PlayerTest, PlayerIsWiredToItsCameraAndGunModel) {
    // The single create_player call also makes the camera and the gun-model entity that the checks
    // below find.
    const entt::entity player = vorn::create_player(m_world);
    EXPECT_EQ(name_of(player), "player");

    // The world's camera must be the very entity the controller points at, not just any entity
    // named camera.
    const entt::entity camera = m_world.get_camera();
    ASSERT_TRUE(reg().valid(camera));
    EXPECT_EQ(name_of(camera), "camera");
    const auto& controller = reg().get<kel::CharacterController>(player);
    EXPECT_EQ(controller.camera, camera);
    EXPECT_FLOAT_EQ(controller.eye_height, 24.0f);
    EXPECT_FALSE(controller.on_ground);

    const auto& state = reg().get<vorn::Player>(player);
    EXPECT_EQ(state.health, 40);
    EXPECT_EQ(state.current_gun, -1);
    ASSERT_TRUE(reg().valid(state.gun_model));
    EXPECT_EQ(name_of(state.gun_model), "Player_Gun_Visuals");
    const auto& model = reg().get<kel::MeshRenderComponent>(state.gun_model);
    // The gun model starts with no mesh, in line with current_gun being -1 above.
    EXPECT_TRUE(model.mesh.is_null());
    EXPECT_TRUE(model.material_flag_0);
    EXPECT_FALSE(model.material_flag_1);

    EXPECT_FLOAT_EQ(reg().get<kel::AudioPlayerComponent>(player).volume, 1.0f);
    EXPECT_TRUE(reg().all_of<kel::VelocityComponent>(player));

    // The character controller only accepts a z-axis cylinder.
    const auto& collision = reg().get<kel::CollisionComponent>(player);
    EXPECT_EQ(collision.movable, kel::CollisionMotion::Movable);
    EXPECT_TRUE(collision.solid);
    ASSERT_TRUE(collision.callback);
    // dynamic_cast yields null for any other shape type, so the ASSERT catches a box, a capsule or
    // a cylinder on another axis.
    const auto* cylinder = dynamic_cast<const btCylinderShapeZ*>(collision.collision_object->getCollisionShape());
    ASSERT_NE(cylinder, nullptr);
    const btVector3 half = cylinder->getHalfExtentsWithMargin();
    // With the margin included, x is the radius (10) and z the half height (28).
    EXPECT_NEAR(half.x(), 10.0f, 1e-4f);
    EXPECT_NEAR(half.z(), 28.0f, 1e-4f);
}

// Drives the player's collision callback directly with hand-made contact data, with no physics
// step.
TEST_F(PlayerTest, OnlySolidContactsSetGroundAndCeiling) {
    const entt::entity player = vorn::create_player(m_world);
    const entt::entity solid = m_world.create_entity("wall").id();
    reg().emplace<kel::CollisionComponent>(
        solid, kel::make_collision_shape<btBoxShape>(btVector3(8, 8, 8)), kel::CollisionCallback{}, kel::CollisionMotion::Fixed, true);
    const entt::entity trigger = m_world.create_entity("trigger").id();
    reg().emplace<kel::CollisionComponent>(
        trigger, kel::make_collision_shape<btBoxShape>(btVector3(8, 8, 8)), kel::CollisionCallback{}, kel::CollisionMotion::Fixed, false);
    const entt::entity bare = m_world.create_entity("no_collision").id();

    struct Case {
        entt::entity other;
        float normal_z;
        bool ground, ceiling;
    };
    // A solid wall with normal z -0.5 gives ground and 0.5 gives ceiling. At ±0.1 neither flag is
    // set, while -0.11 is ground, so the ground cut lies between 0.1 and 0.11. A trigger (solid
    // false) and an entity with no CollisionComponent never set either flag.
    const Case cases[] = {
        {solid, -0.5f, true, false},  {solid, 0.5f, false, true},   {solid, -0.1f, false, false},
        {solid, 0.1f, false, false},  {solid, -0.11f, true, false}, {trigger, -0.9f, false, false},
        {trigger, 0.9f, false, false}, {bare, -0.9f, false, false},
    };
    for (const Case& c : cases) {
        auto& controller = reg().get<kel::CharacterController>(player);
        // Both flags are cleared before each case, so a flag left set by an earlier contact cannot
        // pass a later case.
        controller.on_ground = controller.on_ceiling = false;
        kel::CollisionData data;
        data.self = player;
        data.other = c.other;
        data.normal = glm::vec3(0.0f, 0.0f, c.normal_z);
        reg().get<kel::CollisionComponent>(player).callback(data);
        EXPECT_EQ(controller.on_ground, c.ground) << name_of(c.other) << " normal z " << c.normal_z;
        EXPECT_EQ(controller.on_ceiling, c.ceiling) << name_of(c.other) << " normal z " << c.normal_z;
    }
}

// The sign of the normal depends on which object Bullet puts first; the map
// is created before the player, as in a level, and standing on its floor must
// read as ground, touching its ceiling as ceiling.
TEST(PlayerContactInWorld, FloorIsGroundAndCeilingIsCeiling) {
    struct Case {
        const char* what;
        glm::vec3 box_min, box_max;
        bool ground, ceiling;
    };
    const Case cases[] = {
        {"floor", {-100, -100, -16}, {100, 100, 0}, true, false},
        {"ceiling", {-100, -100, 55.8f}, {100, 100, 72}, false, true},
    };
    // A fresh world per case, so the floor and the ceiling never share a scene.
    for (const Case& c : cases) {
        kel::ResourceManager resources;
        kel::World world(&resources, nullptr);
        kel::Entity map = world.create_entity("map");
        map.add_component<kel::CollisionComponent>(
            kel::build_polygon_collision(kel::test::box_polygons(c.box_min, c.box_max)), kel::CollisionCallback{}, kel::CollisionMotion::Fixed,
            true);
        const entt::entity player = vorn::create_player(world);
        // Cylinder of half height 28 at 27.9: it sinks 0.1 into the floor or the ceiling.
        kel::Entity(&world.m_registry, player).set_position(glm::vec3(0.0f, 0.0f, 27.9f));
        // One tick runs the collision step, which calls the player's callback with Bullet's
        // contact normal.
        world.tick(1.0f / 60.0f);
        const auto& controller = world.m_registry.get<kel::CharacterController>(player);
        EXPECT_EQ(controller.on_ground, c.ground) << c.what;
        EXPECT_EQ(controller.on_ceiling, c.ceiling) << c.what;
    }
}

}  // namespace
