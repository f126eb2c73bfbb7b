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

#include "game_fixture.h"
#include "kel/collision/collision_world.h"
#include "kel/ecs/systems.h"
#include "kel/engine/input.h"
#include "kel/resources/bsp_entity_t.h"
#include "levels/levels.h"

namespace vorn {
namespace {

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr float kPlayerHalfHeight = 28.0f;  // the player's cylinder

class FirstLevelTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        std::srand(7);
        engine().set_game_functions(level_begin_play, game_tick);
        ASSERT_TRUE(world().load_map("assets/maps/start.bsp"));
        world().start_map();
        const auto players = registry().view<Player>();
        ASSERT_EQ(players.size(), 1u) << "the level did not start";
        m_player = *players.begin();
    }

    // As the engine's frame: controller, velocities, game tick, collision step,
    // lifetimes, then the deferred destruction.
    void run_frames(int count) {
        for (int i = 0; i < count; ++i) {
            kel::Input::update();
            engine().tick_game(kFrameTime);
            kel::death_system(registry());
        }
    }

    const kel::bsp_entity_t& record(const std::string& classname, int type = -1) {
        const kel::bsp_entity_t* found = nullptr;
        for (const kel::bsp_entity_t& entity : world().m_map.m_entity_records) {
            if (entity.classname != classname) continue;
            if (type >= 0 && entity.get_property_or("Type", 0) != type) continue;
            EXPECT_EQ(found, nullptr) << "more than one " << classname << " of type " << type;
            found = &entity;
        }
        if (found == nullptr) {
            ADD_FAILURE() << "the level has no " << classname << " of type " << type;
            static const kel::bsp_entity_t none;
            return none;
        }
        return *found;
    }

    // Height of the first solid surface below the point (the map or a solid object).
    float floor_below(const glm::vec3& point) {
        const kel::Ray ray{point, glm::vec3(0.0f, 0.0f, -1.0f), 4096.0f};
        for (const kel::RayCollisionData& hit : world().m_collision_world.send_ray(ray)) {
            const auto* collision = registry().try_get<kel::CollisionComponent>(hit.entity);
            if (collision != nullptr && collision->solid) return point.z - ray.length * hit.fraction;
        }
        ADD_FAILURE() << "no floor below (" << point.x << ", " << point.y << ", " << point.z << ")";
        return point.z;
    }

    // Puts the player on the floor below the point, at rest, and lets the frames run.
    void stand_at(const glm::vec3& point, int frames = 30) {
        const glm::vec3 feet(point.x, point.y, floor_below(point + glm::vec3(0.0f, 0.0f, 8.0f)));
        kel::Entity(&registry(), m_player).set_position(feet + glm::vec3(0.0f, 0.0f, kPlayerHalfHeight + 1.0f));
        registry().get<kel::VelocityComponent>(m_player).velocity = glm::vec3(0.0f);
        run_frames(frames);
        const glm::vec3 where = position(m_player);
        EXPECT_LT(glm::length(glm::vec2(where) - glm::vec2(feet)), 4.0f)
            << "the player was pushed away from (" << point.x << ", " << point.y << "): a wall is in the way";
        EXPECT_NEAR(where.z - kPlayerHalfHeight, feet.z, 2.0f) << "the player does not stand on the floor";
    }

    glm::vec3 position(entt::entity entity) { return registry().get<kel::TransformComponent>(entity).position; }
    Player& player() { return registry().get<Player>(m_player); }

    // The door leaf (with its trigger) spawned for the record.
    entt::entity door_leaf_near(const glm::vec3& origin, bool boss) {
        entt::entity best = entt::null;
        float best_distance = 1e9f;
        for (const entt::entity entity : registry().view<Door>()) {
            if (registry().get<Door>(entity).boss != boss || registry().get<Door>(entity).linked_door != entt::null) {
                continue;
            }
            const float distance = glm::length(glm::vec2(position(entity)) - glm::vec2(origin));
            if (distance < best_distance) {
                best_distance = distance;
                best = entity;
            }
        }
        EXPECT_LT(best_distance, 64.0f) << "no door leaf at the door's origin";
        return best;
    }

    // A point inside the door's trigger, on the side the player comes from.
    static glm::vec3 before_door(const glm::vec3& door, bool along_x, const glm::vec3& coming_from) {
        glm::vec3 point = door;
        if (along_x) {
            point.x += 8.0f + (coming_from.x > door.x ? 32.0f : -32.0f);
        } else {
            point.y += 8.0f + (coming_from.y > door.y ? 32.0f : -32.0f);
        }
        return point;
    }

    std::size_t alive(const std::string& name) { return alive_named(name).size(); }

    entt::entity m_player = entt::null;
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
