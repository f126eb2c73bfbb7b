/*
 * Checks item and gun pickups on a test world: the spawners build the pickup entities, and touch()
 * stands in for a contact from the collision step. Each test calls the pickup system once before
 * touching, and once more after; the touch itself changes the player and sets picked_up, while the
 * second call destroys a taken pickup and creates its one-second sound entity. Several cases drive
 * a real world tick instead, so the touch comes from the collision step itself. The player helpers
 * give guns in order, and the last gun given is the one in hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game_test_world.h"
#include "levels/levels.h"

namespace {

using vorn::GunData;
using vorn::Player;

// Only type and ammo counts are set; mesh and texture keep their defaults unless a test fills
// them.
GunData gun(std::int32_t type, std::int32_t ammo, std::int32_t max_ammo) {
    GunData g;
    g.gun_type = type;
    g.ammo = ammo;
    g.max_ammo = max_ammo;
    return g;
}

// Appends at gun_count and takes the new gun in hand, so the last gun carried becomes current.
void carry(Player& p, const GunData& g) {
    p.guns[p.gun_count] = g;
    p.current_gun = p.gun_count;
    ++p.gun_count;
}

class PickupTest : public vorn::test::GameTestWorld {
protected:
    // Spawns at (100, 0, 0) and returns the newest PickUp entity. The amount only matters where
    // the table keeps it; 999 shows that health and other items use their own fixed amounts.
    entt::entity spawn_item(std::int32_t type, std::int32_t amount = 999) {
        vorn::spawn_item_pickup(m_world, type, amount, glm::vec3(100.0f, 0.0f, 0.0f));
        return newest<vorn::PickUp>();
    }
};

TEST_F(PickupTest, TouchGivesTheItemOnlyWhenThePlayerCanUseIt) {
    struct Case {
        const char* what;
        std::int32_t type;
        std::function<void(Player&)> setup;
        std::function<void(const Player&)> check;
        bool consumed;
    };
    // 95 + 25 caps at 100 and 40 + 15 gives 55; max_health 0 means no cap, so 200 + 25 = 225.
    // Shotgun ammo goes to the first gun of type 0 only: 15 + 10 caps at 20, and a full first
    // shotgun refuses it even though a second one is empty. Sniper ammo gives 1 + 5 = 6. All-ammo
    // adds 5 to the gun in hand even past its cap (20 to 25), and with no gun in hand it is
    // refused.
    const Case cases[] = {
        {"health 95/100 + big", 1, [](Player& p) { p.health = 95; },
         [](const Player& p) { EXPECT_EQ(p.health, 100); }, true},
        {"health 40/100 + small", 0, [](Player& p) { p.health = 40; },
         [](const Player& p) { EXPECT_EQ(p.health, 55); }, true},
        {"health full", 0, [](Player& p) { p.health = 100; },
         [](const Player& p) { EXPECT_EQ(p.health, 100); }, false},
        {"health without cap", 1, [](Player& p) { p.health = 200; p.max_health = 0; },
         [](const Player& p) { EXPECT_EQ(p.health, 225); }, true},
        {"armor 95/100 + big", 3, [](Player& p) { p.armor = 95; },
         [](const Player& p) { EXPECT_EQ(p.armor, 100); }, true},
        {"armor 0 + small", 2, [](Player&) {}, [](const Player& p) { EXPECT_EQ(p.armor, 5); }, true},
        {"armor full", 2, [](Player& p) { p.armor = 100; },
         [](const Player& p) { EXPECT_EQ(p.armor, 100); }, false},
        {"default key", 4, [](Player&) {},
         [](const Player& p) { EXPECT_EQ(p.default_keys, 1); EXPECT_EQ(p.boss_keys, 0); }, true},
        {"boss key", 5, [](Player&) {},
         [](const Player& p) { EXPECT_EQ(p.boss_keys, 1); EXPECT_EQ(p.default_keys, 0); }, true},
        {"shotgun ammo refills up to the cap", 6, [](Player& p) { carry(p, gun(1, 0, 5)); carry(p, gun(0, 15, 20)); },
         [](const Player& p) { EXPECT_EQ(p.guns[1].ammo, 20); EXPECT_EQ(p.guns[0].ammo, 0); }, true},
        {"shotgun ammo: only the first shotgun counts", 6,
         [](Player& p) { carry(p, gun(0, 20, 20)); carry(p, gun(0, 0, 20)); },
         [](const Player& p) { EXPECT_EQ(p.guns[0].ammo, 20); EXPECT_EQ(p.guns[1].ammo, 0); }, false},
        {"sniper ammo without a sniper", 7, [](Player& p) { carry(p, gun(0, 0, 20)); },
         [](const Player& p) { EXPECT_EQ(p.guns[0].ammo, 0); }, false},
        {"sniper ammo", 7, [](Player& p) { carry(p, gun(1, 1, 10)); },
         [](const Player& p) { EXPECT_EQ(p.guns[0].ammo, 6); }, true},
        {"all ammo goes over the cap", 8, [](Player& p) { carry(p, gun(1, 0, 5)); carry(p, gun(0, 20, 20)); },
         [](const Player& p) { EXPECT_EQ(p.guns[1].ammo, 25); EXPECT_EQ(p.guns[0].ammo, 0); }, true},
        {"all ammo with no gun in hand", 8, [](Player& p) { carry(p, gun(0, 3, 20)); p.current_gun = -1; },
         [](const Player& p) { EXPECT_EQ(p.guns[0].ammo, 3); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty registry, so no item or sound entity from an earlier case
        // reaches named().
        registry().clear();
        const entt::entity hero = add_player();
        c.setup(player(hero));
        const entt::entity item = spawn_item(c.type);
        vorn::pickup_system(registry(), m_world);
        touch(item, hero);
        c.check(player(hero));
        // The touch alone decides whether the item is taken; a refused item stays in place,
        // untouched.
        EXPECT_EQ(registry().get<vorn::PickUp>(item).picked_up, c.consumed);

        // The second system pass destroys a taken item and plays the sound; a refused one stays
        // valid and silent.
        vorn::pickup_system(registry(), m_world);
        EXPECT_EQ(registry().valid(item), !c.consumed);
        const auto sounds = named("Pickup_audio_player");
        ASSERT_EQ(sounds.size(), c.consumed ? 1u : 0u);
        if (!c.consumed) continue;
        const auto& audio = registry().get<kel::AudioPlayerComponent>(sounds[0]);
        EXPECT_EQ(audio.sound, handle_of("assets/sounds/pickup.mp3", kel::ResourceType::Audio));
        EXPECT_TRUE(audio.play);
        EXPECT_EQ(audio.mode, kel::AudioMode::FlatOnce);
        // The sound entity lives for 1 second, long enough for one flat playback.
        EXPECT_FLOAT_EQ(registry().get<kel::LifetimeComponent>(sounds[0]).time_left, 1.0f);
    }
}

// Four contact points of one step must act once: health 50 + 25 = 75 and one key, never four.
TEST_F(PickupTest, SeveralContactPointsInOneStepGiveTheItemOnce) {
    const entt::entity hero = add_player();
    player(hero).health = 50;
    const entt::entity health = spawn_item(1);
    const entt::entity key = spawn_item(4);
    vorn::pickup_system(registry(), m_world);
    for (int point = 0; point < 4; ++point) {
        touch(health, hero);
        touch(key, hero);
    }
    EXPECT_EQ(player(hero).health, 75);
    EXPECT_EQ(player(hero).default_keys, 1);
    // A later contact must not clear the flag set by the first contact.
    EXPECT_TRUE(registry().get<vorn::PickUp>(health).picked_up) << "a later point must not put it back";
}

TEST_F(PickupTest, OnlyThePlayerPicksUp) {
    const entt::entity item = spawn_item(4);
    vorn::pickup_system(registry(), m_world);
    kel::Entity chaser = m_world.create_entity("chaser");
    // An entity with no Player component touching the item leaves it in place.
    touch(item, chaser.id());
    EXPECT_FALSE(registry().get<vorn::PickUp>(item).picked_up);
}

TEST_F(PickupTest, ItemSpawnBuildsTheTableEntry) {
    struct Case { std::int32_t type; const char* name; const char* texture; std::int32_t amount; };
    // Every item is spawned with amount 7; only the keys keep it, and every other type takes its
    // fixed amount from the table.
    const Case cases[] = {
        {0, "pickup_health_small", "item_health_small.png", 15},
        {1, "pickup_health_big", "item_health_big.png", 25},
        {2, "pickup_armor_small", "item_armor_small.png", 5},
        {3, "pickup_armor_big", "item_armor_big.png", 15},
        {4, "pickup_key_default", "item_key_default.png", 7},  // keys keep the amount passed
        {5, "pickup_key_boss", "item_key_boss.png", 7},
        {6, "pickup_ammo_shotgun", "item_ammo_shotgun.png", 10},
        {7, "pickup_ammo_sniper", "item_ammo_sniper.png", 5},
        {8, "pickup_ammo_all", "item_ammo_all.png", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const entt::entity e = spawn_item(c.type, 7);
        ASSERT_TRUE(registry().valid(e));
        EXPECT_EQ(registry().get<kel::NameComponent>(e).name, c.name);
        const auto& item = registry().get<vorn::PickUp>(e);
        EXPECT_EQ(item.item_type, c.type);
        EXPECT_EQ(item.amount, c.amount);
        EXPECT_FALSE(item.picked_up);
        const auto& transform = registry().get<kel::TransformComponent>(e);
        EXPECT_EQ(transform.position, glm::vec3(100.0f, 0.0f, 0.0f));
        EXPECT_EQ(transform.scale, glm::vec3(10.0f));
        const auto& billboard = registry().get<kel::BillboardRenderComponent>(e);
        EXPECT_EQ(billboard.texture,
                  handle_of(std::string("assets/textures/items/") + c.texture, kel::ResourceType::Texture));
        EXPECT_TRUE(billboard.upright);
        EXPECT_TRUE(billboard.material_flag_1);
        const auto& collision = registry().get<kel::CollisionComponent>(e);
        EXPECT_EQ(collision.movable, kel::CollisionMotion::Movable);
        EXPECT_FALSE(collision.solid);
        EXPECT_FALSE(collision.callback);
        const auto* box = static_cast<const btBoxShape*>(collision.collision_object->getCollisionShape());
        EXPECT_NEAR(box->getHalfExtentsWithMargin().x(), 3.2f, 1e-4f);
        EXPECT_TRUE(registry().all_of<vorn::Hover>(e));
        // Destroyed so that newest<PickUp> finds the next case's item and not this one.
        registry().destroy(e);
    }
}

TEST_F(PickupTest, UnknownItemTypesCreateNothingAndTexturesLoadOnce) {
    const std::size_t before = registry().alive();
    vorn::spawn_item_pickup(m_world, -1, 5, glm::vec3(0.0f));
    // Types outside 0 to 8 build nothing, not even a partial entity.
    vorn::spawn_item_pickup(m_world, 9, 5, glm::vec3(0.0f));
    EXPECT_EQ(registry().alive(), before);

    spawn_item(0);
    // Cleared after the first item, so any texture load by the second spawn would show up here.
    m_loaded.clear();
    spawn_item(3);
    EXPECT_TRUE(m_loaded.empty()) << "item textures are kept for the whole process";
}

TEST_F(PickupTest, WalkingIntoAnItemThroughTheCollisionStepConsumesIt) {
    const entt::entity hero = add_player(glm::vec3(100.0f, 0.0f, 0.0f));
    player(hero).health = 10;
    const entt::entity item = spawn_item(0);
    vorn::pickup_system(registry(), m_world);
    // The world tick runs the collision step, which delivers the touch: health 10 + 15 = 25.
    m_world.tick(0.016f);
    EXPECT_EQ(player(hero).health, 25);
    vorn::pickup_system(registry(), m_world);
    EXPECT_FALSE(registry().valid(item));
    // The item was destroyed by the second system pass, so this step finds nothing to touch.
    m_world.tick(0.016f);
    EXPECT_EQ(player(hero).health, 25) << "a taken item is gone before the next collision step";
}

class GunPickupTest : public vorn::test::GameTestWorld {
protected:
    // Spawns the gun at (5, 6, 7) and returns the newest GunPickUp entity.
    entt::entity spawn_gun(const GunData& g) {
        vorn::spawn_gun_pickup(m_world, g, glm::vec3(5.0f, 6.0f, 7.0f));
        return newest<vorn::GunPickUp>();
    }
};

TEST_F(GunPickupTest, SpawnCarriesTheGunAndSpins) {
    GunData sniper = gun(1, 4, 5);
    sniper.mesh = handle_of("sniper.obj", kel::ResourceType::Mesh);
    sniper.texture = handle_of("sniper.png", kel::ResourceType::Texture);
    const entt::entity e = spawn_gun(sniper);
    ASSERT_TRUE(registry().valid(e));
    EXPECT_EQ(registry().get<kel::NameComponent>(e).name, "pickup_gun_sniper");
    EXPECT_EQ(registry().get<GunData>(e).ammo, 4);
    const auto& mesh = registry().get<kel::MeshRenderComponent>(e);
    EXPECT_EQ(mesh.mesh, sniper.mesh);
    EXPECT_EQ(mesh.texture, sniper.texture);
    EXPECT_TRUE(mesh.material_flag_0);
    EXPECT_FALSE(mesh.material_flag_1);
    const auto& rotate = registry().get<vorn::Rotate>(e);
    EXPECT_EQ(rotate.axis, glm::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(rotate.speed, 2.0f);
    // The sniper uses the same pickup sound as the shotgun.
    EXPECT_EQ(registry().get<vorn::GunPickUp>(e).pickup_sound,
              handle_of("assets/sounds/sfx/shotgun_pickup.mp3", kel::ResourceType::Audio));
    EXPECT_EQ(registry().get<kel::CollisionComponent>(e).movable, kel::CollisionMotion::Movable);
    EXPECT_FALSE(registry().get<kel::CollisionComponent>(e).solid);

    EXPECT_EQ(registry().get<kel::NameComponent>(spawn_gun(gun(0, 0, 0))).name, "pickup_gun_shotgun");
    const std::size_t before = registry().alive();
    // Gun type 2 is neither a shotgun nor a sniper, so nothing is built.
    vorn::spawn_gun_pickup(m_world, gun(2, 0, 0), glm::vec3(0.0f));
    EXPECT_EQ(registry().alive(), before);
}

TEST_F(GunPickupTest, TouchAddsTheGunAndTakesItInHand) {
    const entt::entity hero = add_player();
    carry(player(hero), gun(0, 1, 20));
    // No gun in hand; the new gun must still be taken in hand.
    player(hero).current_gun = -1;
    const entt::entity e = spawn_gun(gun(0, 20, 20));
    vorn::gun_pickup_system(registry(), m_world);
    touch(e, hero);
    touch(e, hero);  // a second contact point of the same step
    const Player& p = player(hero);
    // A second shotgun is added as a new entry, with its own ammo, rather than merged into the
    // first; the repeated touch adds it only once.
    EXPECT_EQ(p.gun_count, 2) << "a second shotgun is a further entry";
    EXPECT_EQ(p.current_gun, 1);
    EXPECT_EQ(p.guns[1].ammo, 20);
    EXPECT_TRUE(p.gun_changed);

    vorn::gun_pickup_system(registry(), m_world);
    EXPECT_FALSE(registry().valid(e));
    const auto sounds = named("Gun_Pickup_audio_player");
    ASSERT_EQ(sounds.size(), 1u);
    const auto& audio = registry().get<kel::AudioPlayerComponent>(sounds[0]);
    EXPECT_EQ(audio.sound, handle_of("assets/sounds/sfx/shotgun_pickup.mp3", kel::ResourceType::Audio));
    EXPECT_TRUE(audio.play);
    EXPECT_FLOAT_EQ(audio.volume, 1.0f);
    EXPECT_FLOAT_EQ(registry().get<kel::LifetimeComponent>(sounds[0]).time_left, 1.0f);
}

TEST_F(GunPickupTest, AFullArsenalLeavesTheGunLying) {
    const entt::entity hero = add_player();
    // Fills every slot up to kMaxGuns, so there is no room for another gun.
    for (std::int32_t i = 0; i < vorn::kMaxGuns; ++i) carry(player(hero), gun(0, 0, 20));
    const entt::entity e = spawn_gun(gun(1, 5, 5));
    vorn::gun_pickup_system(registry(), m_world);
    touch(e, hero);
    EXPECT_EQ(player(hero).gun_count, vorn::kMaxGuns);
    // The pickup stays in the world, untaken, and can still be picked up later.
    EXPECT_FALSE(registry().get<vorn::GunPickUp>(e).picked_up);
}

}  // namespace
