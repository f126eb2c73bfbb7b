// The shipped first level, played through without a window: the real compiled
// map, the game's begin-play and spawners, game ticks and the collision step as
// the engine's frame runs them. The player is carried from one key point of the
// route to the next; what he must pick up or open there is checked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "level_walk_fixture.h"
#include "kel/collision/collision_world.h"
#include "kel/ecs/systems.h"
#include "kel/platform/input.h"
#include "kel/resources/bsp_entity_t.h"
#include "levels/levels.h"

namespace vorn {
namespace {

using test::kPlayerHalfHeight;

class FirstLevelTest : public test::LevelWalkFixture {
protected:
    void SetUp() override {
        LevelWalkFixture::SetUp();
        start_level("assets/maps/start.bsp");
    }
};

TEST_F(FirstLevelTest, PlayerStartsOnTheFloorAndStaysThereWithoutInput) {
    const glm::vec3 start = record("info_player_start").origin;
    const float floor = floor_below(start);
    EXPECT_EQ(position(m_player), start);

    run_frames(60);

    const glm::vec3 where = position(m_player);
    EXPECT_NEAR(where.z - kPlayerHalfHeight, floor, 1.0f) << "fell out of the world or floats";
    EXPECT_LT(glm::length(glm::vec2(where) - glm::vec2(start)), 1.0f) << "slid away without input";
    EXPECT_TRUE(registry().get<kel::CharacterController>(m_player).on_ground);
    EXPECT_NEAR(registry().get<kel::VelocityComponent>(m_player).velocity.z, 0.0f, 20.0f);
    EXPECT_EQ(player().health, 40);
}

// The level's objects show real pictures: no map object is left with the
// placeholder texture.
TEST_F(FirstLevelTest, EveryObjectOfTheLevelHasItsTexture) {
    const kel::ResourceHandle placeholder = texture("assets/textures/test.png");
    const auto check = [&](entt::entity entity, kel::ResourceHandle handle) {
        const std::string& name = registry().get<kel::NameComponent>(entity).name;
        if (name == "Player_Gun_Visuals") return;  // empty until a gun is in hand
        EXPECT_TRUE(handle.is_valid()) << name << " has no texture";
        EXPECT_NE(handle, placeholder) << name << " shows the placeholder texture";
    };
    for (auto [entity, mesh] : registry().view<kel::MeshRenderComponent>().each()) check(entity, mesh.texture);
    for (auto [entity, sprite] : registry().view<kel::BillboardRenderComponent>().each()) check(entity, sprite.texture);
    for (auto [entity, sprite] : registry().view<kel::WorldSpriteRenderComponent>().each()) check(entity, sprite.texture);
}

// The key and the rifle lie on the platform: the stairs must carry a walking player up.
TEST_F(FirstLevelTest, StairsLeadUpToThePlatformWithKeyAndRifle) {
    const glm::vec3 key = record("item_pickup", 4).origin;
    const glm::vec3 sniper = record("gun_pickup", 1).origin;
    const float platform = floor_below(key);
    ASSERT_NEAR(floor_below(sniper), platform, 1.0f);

    // West of the stairs on the hall floor, in line with them, facing east.
    const glm::vec3 hall(224.0f, 1248.0f, 32.0f);
    stand_at(hall);
    ASSERT_LT(position(m_player).z, platform) << "the start point already is on the platform";
    registry().get<kel::TransformComponent>(m_player).rotation =
        glm::angleAxis(-glm::half_pi<float>(), glm::vec3(0.0f, 0.0f, 1.0f));
    m_input->set_key(kel::Key::W, true);
    run_frames(180);
    m_input->set_key(kel::Key::W, false);
    run_frames(30);

    const glm::vec3 where = position(m_player);
    EXPECT_GT(where.x, key.x - 64.0f) << "stuck on the way east";
    EXPECT_NEAR(where.z - kPlayerHalfHeight, platform, 2.0f) << "not on the platform";
}

TEST_F(FirstLevelTest, TheRouteFromStartToLevelEndCanBeFinished) {
    // Enemies run as in play; the route is what is tested here, not the fight.
    player().health = 9000;

    const glm::vec3 start = record("info_player_start").origin;
    const glm::vec3 shotgun = record("gun_pickup", 0).origin;
    const glm::vec3 sniper = record("gun_pickup", 1).origin;
    const glm::vec3 key = record("item_pickup", 4).origin;
    const glm::vec3 boss_key = record("item_pickup", 5).origin;
    const kel::bsp_entity_t* locked_door = nullptr;
    for (const kel::bsp_entity_t& entity : world().m_map.m_entity_records) {
        if (entity.classname.rfind("door_default_", 0) == 0 && entity.get_property_or("IsLocked", false)) {
            ASSERT_EQ(locked_door, nullptr) << "one locked door expected";
            locked_door = &entity;
        }
    }
    ASSERT_NE(locked_door, nullptr);
    const bool locked_along_x = locked_door->classname == "door_default_x";
    const kel::bsp_entity_t& boss_door = record("door_boss_y");
    const kel::bsp_entity_t& level_end = record("info_level_end");
    ASSERT_EQ(alive("pickup_gun_shotgun"), 1u);
    ASSERT_EQ(alive("pickup_gun_sniper"), 1u);
    ASSERT_EQ(alive("pickup_key_default"), 1u);
    ASSERT_EQ(alive("pickup_key_boss"), 1u);

    stand_at(start);

    stand_at(shotgun);
    ASSERT_EQ(player().gun_count, 1);
    EXPECT_EQ(player().guns[0].gun_type, 0);
    EXPECT_EQ(player().current_gun, 0);
    EXPECT_EQ(alive("pickup_gun_shotgun"), 0u);

    // Every unlocked door on the way opens for the player.
    for (const kel::bsp_entity_t& entity : world().m_map.m_entity_records) {
        if (entity.classname.rfind("door_default_", 0) != 0 || entity.get_property_or("IsLocked", false)) continue;
        SCOPED_TRACE(entity.classname);
        const entt::entity leaf = door_leaf_near(entity.origin + glm::vec3(8.0f, 8.0f, 0.0f), false);
        const float closed_z = position(leaf).z;
        stand_at(before_door(entity.origin, entity.classname == "door_default_x", start), 60);
        EXPECT_GT(position(leaf).z - closed_z, 75.0f) << "the door did not open";
    }

    // The locked door refuses a player without a key.
    const glm::vec3 locked_origin = locked_door->origin;
    const glm::vec3 at_locked_door = before_door(locked_origin, locked_along_x, key);
    const entt::entity locked_leaf = door_leaf_near(locked_origin + glm::vec3(8.0f, 8.0f, 0.0f), false);
    const float locked_closed_z = position(locked_leaf).z;
    stand_at(at_locked_door, 60);
    EXPECT_TRUE(registry().get<Door>(locked_leaf).locked);
    EXPECT_NEAR(position(locked_leaf).z, locked_closed_z, 0.01f) << "a locked door opened without a key";

    stand_at(sniper);
    ASSERT_EQ(player().gun_count, 2);
    EXPECT_EQ(player().guns[1].gun_type, 1);
    EXPECT_EQ(alive("pickup_gun_sniper"), 0u);

    stand_at(key);
    EXPECT_EQ(player().default_keys, 1);
    EXPECT_EQ(alive("pickup_key_default"), 0u);

    stand_at(at_locked_door, 60);
    EXPECT_FALSE(registry().get<Door>(locked_leaf).locked);
    EXPECT_EQ(player().default_keys, 0) << "the key is spent";
    EXPECT_GT(position(locked_leaf).z - locked_closed_z, 75.0f) << "the unlocked door did not rise";

    stand_at(boss_key);
    EXPECT_EQ(player().boss_keys, 1);
    EXPECT_EQ(alive("pickup_key_boss"), 0u);

    // Both boss leaves slide apart once the key is spent.
    std::vector<entt::entity> boss_leaves;
    std::vector<glm::vec3> boss_closed;
    for (const entt::entity entity : registry().view<Door>()) {
        if (!registry().get<Door>(entity).boss) continue;
        boss_leaves.push_back(entity);
        boss_closed.push_back(position(entity));
    }
    ASSERT_EQ(boss_leaves.size(), 2u);
    stand_at(before_door(boss_door.origin, false, start), 60);
    EXPECT_EQ(player().boss_keys, 0);
    for (std::size_t i = 0; i < boss_leaves.size(); ++i) {
        EXPECT_FALSE(registry().get<Door>(boss_leaves[i]).locked);
        EXPECT_GT(glm::length(position(boss_leaves[i]) - boss_closed[i]), 100.0f) << "a boss leaf did not open";
    }

    EXPECT_EQ(alive("menu_you_win_image"), 0u);
    stand_at(level_end.origin, 5);
    EXPECT_EQ(alive("menu_you_win_image"), 1u) << "touching the level end did not win";
    EXPECT_GT(player().health, 0);
}

}  // namespace
}  // namespace vorn
