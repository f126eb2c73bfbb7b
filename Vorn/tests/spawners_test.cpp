// The map classes the game spawns itself: what each record turns into, the
// defaults of missing keys, and records that cannot be spawned.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "game_fixture.h"
#include "kel/resources/bsp_entity_t.h"
#include "kel/resources/resource_manager.h"
#include "levels/levels.h"
#include "support/log_capture.h"

namespace vorn {
namespace {

// Registers the game's spawners on the world before every test, so spawn can look them up by class
// name.
class SpawnersTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        register_spawners(world());
    }

    // Builds a map record and runs the spawner registered for its class; at() throws
    // std::out_of_range for a class that has no spawner.
    void spawn(const std::string& classname, glm::vec3 origin,
               std::unordered_map<std::string, std::string> properties = {}) {
        kel::bsp_entity_t record;
        record.classname = classname;
        record.origin = origin;
        record.properties = std::move(properties);
        world().m_map.m_spawners.at(classname)(world(), record);
    }

    // Flags a wrong count but returns entt::null when there is none, so the test goes on and its
    // later checks fail on their own.
    entt::entity only(const std::string& name) {
        const auto found = alive_named(name);
        EXPECT_EQ(found.size(), 1u) << name;
        return found.empty() ? entt::null : found.front();
    }

    // Skipped records are detected by this count of named entities staying the same.
    std::size_t entity_count() { return registry().view<kel::NameComponent>().size(); }

    glm::vec3 position(entt::entity e) { return registry().get<kel::TransformComponent>(e).position; }

    // Checks the collision shape is a Bullet box with these half extents (margin included, within
    // 1e-4), plus its motion, its solidity and whether a callback is set.
    void expect_box(entt::entity e, glm::vec3 half, kel::CollisionMotion movable, bool solid, bool has_callback) {
        const auto& collision = registry().get<kel::CollisionComponent>(e);
        ASSERT_NE(collision.collision_object, nullptr);
        const auto* box = dynamic_cast<const btBoxShape*>(collision.collision_object->getCollisionShape());
        ASSERT_NE(box, nullptr);
        const btVector3 extents = box->getHalfExtentsWithMargin();
        EXPECT_NEAR(extents.x(), half.x, 1e-4f);
        EXPECT_NEAR(extents.y(), half.y, 1e-4f);
        EXPECT_NEAR(extents.z(), half.z, 1e-4f);
        EXPECT_EQ(collision.movable, movable);
        EXPECT_EQ(collision.solid, solid);
        EXPECT_EQ(static_cast<bool>(collision.callback), has_callback);
    }
};

TEST_F(SpawnersTest, RegistersExactlyTheLevelClasses) {
    std::vector<std::string> names;
    for (const auto& [name, spawner] : world().m_map.m_spawners) names.push_back(name);
    // Sorted so that the comparison does not depend on the order of the spawner map; the list
    // holds thirteen classes.
    std::sort(names.begin(), names.end());
    const std::vector<std::string> want = {
        "bounding_collision", "door_boss_x", "door_boss_y", "door_default_x", "door_default_y",
        "enemy_chaser",       "func_door",   "gun_pickup",  "info_level_end", "item_pickup",
        "light",              "set_fog",     "turret",
    };
    EXPECT_EQ(names, want);
}

TEST_F(SpawnersTest, TurretIsAShootingHeadOnAPassiveBody) {
    spawn("turret", {100, 200, 50});

    const entt::entity head = only("turret_head");
    // The head sits at the record origin plus (8, 8, 22): (100, 200, 50) becomes (108, 208, 72);
    // its previous position is set to the same point.
    EXPECT_EQ(position(head), glm::vec3(108, 208, 72));
    EXPECT_EQ(registry().get<kel::TransformComponent>(head).previous_position, glm::vec3(108, 208, 72));
    EXPECT_EQ(registry().get<kel::TransformComponent>(head).scale, glm::vec3(4.0f));
    EXPECT_EQ(registry().get<enemyHealth>(head).health, 40);
    const auto& head_mesh = registry().get<kel::MeshRenderComponent>(head);
    EXPECT_EQ(head_mesh.mesh, kel::make_resource_handle("assets/meshes/mesh_turret_head.obj", kel::ResourceType::Mesh));
    EXPECT_EQ(head_mesh.texture, texture("assets/textures/texture_turret.png"));
    EXPECT_TRUE(head_mesh.material_flag_0);
    EXPECT_FALSE(head_mesh.material_flag_1);
    // The head's box is a fixed, non-solid cube of half size 15 with no callback.
    expect_box(head, {15, 15, 15}, kel::CollisionMotion::Fixed, false, false);
    const auto& turret = registry().get<TurretComponent>(head);
    EXPECT_EQ(turret.bullet_texture, texture("assets/textures/texture_turret_bullet.png"));
    EXPECT_EQ(turret.state, vorn::TurretState::Sweeping);
    EXPECT_FLOAT_EQ(turret.range_squared, 400000.0f);
    const auto& audio = registry().get<kel::AudioPlayerComponent>(head);
    EXPECT_FLOAT_EQ(audio.volume, 0.2f);
    EXPECT_FALSE(audio.play);

    const entt::entity body = only("turret_body");
    // The body sits at origin plus (8, 8, -24), so z is 50 - 24 = 26; it has neither collision nor
    // health, so only the head can take damage.
    EXPECT_EQ(position(body), glm::vec3(108, 208, 26));
    EXPECT_EQ(registry().get<kel::MeshRenderComponent>(body).mesh,
              kel::make_resource_handle("assets/meshes/mesh_turret_body.obj", kel::ResourceType::Mesh));
    EXPECT_FALSE(registry().any_of<kel::CollisionComponent>(body));
    EXPECT_FALSE(registry().any_of<enemyHealth>(body));
}

TEST_F(SpawnersTest, ChaserDropsFollowTheMapKeys) {
    struct Case {
        std::unordered_map<std::string, std::string> properties;
        bool has_drop, random_drop;
        std::int32_t drop_type;
    };
    // Drop sets has_drop only when it is 0 or more, and its value is stored even when it is -1;
    // Random sets random_drop on its own, with or without Drop.
    const Case cases[] = {
        {{}, false, false, 0},
        {{{"Drop", "0"}}, true, false, 0},
        {{{"Drop", "5"}, {"Random", "1"}}, true, true, 5},
        {{{"Random", "1"}}, false, true, 0},
        {{{"Drop", "-1"}}, false, false, -1},
    };
    // Seeds std::rand so every run of the test sees the same sequence.
    std::srand(7);
    for (const Case& c : cases) {
        spawn("enemy_chaser", {1, 2, 3}, c.properties);
        const entt::entity chaser = only("chaser");
        const auto& enemy = registry().get<ChaseEnemyComponent>(chaser);
        EXPECT_EQ(enemy.has_drop, c.has_drop);
        EXPECT_EQ(enemy.random_drop, c.random_drop);
        EXPECT_EQ(enemy.drop_type, c.drop_type);
        // Each chaser's attack timer starts somewhere in [0, 0.3).
        EXPECT_GE(enemy.attack_timer, 0.0f);
        EXPECT_LT(enemy.attack_timer, 0.3f);
        // Destroyed so that the next case's only() finds just the new chaser.
        registry().destroy(chaser);
    }
}

TEST_F(SpawnersTest, ChaserIsAnUprightAnimatedSpriteThatMoves) {
    spawn("enemy_chaser", {10, 20, 30});
    const entt::entity chaser = only("chaser");
    EXPECT_EQ(position(chaser), glm::vec3(10, 20, 30));
    // The chaser keeps its record origin unchanged; its scale and its movable, non-solid box
    // differ per axis.
    EXPECT_EQ(registry().get<kel::TransformComponent>(chaser).scale, glm::vec3(25, 30, 21));
    EXPECT_EQ(registry().get<enemyHealth>(chaser).health, 20);
    const auto& sprite = registry().get<kel::WorldSpriteRenderComponent>(chaser);
    EXPECT_EQ(sprite.texture, texture("assets/textures/doom_imp.png"));
    EXPECT_EQ(sprite.mesh, kel::make_resource_handle("assets/meshes/quad.obj", kel::ResourceType::Mesh));
    EXPECT_EQ(sprite.frame_count, 7);
    EXPECT_EQ(sprite.current_frame, 0);
    EXPECT_TRUE(sprite.upright);
    EXPECT_EQ(registry().get<kel::VelocityComponent>(chaser).velocity, glm::vec3(0.0f));
    expect_box(chaser, {12, 15, 30}, kel::CollisionMotion::Movable, false, false);
    const auto& enemy = registry().get<ChaseEnemyComponent>(chaser);
    EXPECT_EQ(enemy.projectile_texture, texture("assets/textures/texture_turret_bullet.png"));
    // The projectile shape is a Bullet sphere of radius 1.
    const auto* sphere = dynamic_cast<const btSphereShape*>(enemy.projectile_shape.get());
    ASSERT_NE(sphere, nullptr);
    EXPECT_FLOAT_EQ(sphere->getRadius(), 1.0f);
}

TEST_F(SpawnersTest, KeptEnemyAssetsAreNotRequestedByLaterLevels) {
    spawn("turret", {0, 0, 0});
    spawn("enemy_chaser", {0, 0, 0});

    // A later level in a fresh manager that records every request.
    kel::ResourceManager resources;
    std::vector<std::string> requested;
    for (const kel::ResourceType type : {kel::ResourceType::Texture, kel::ResourceType::Mesh}) {
        // Every texture and mesh request in the later world is recorded, and none loads anything.
        resources.set_loader(type, [&requested](kel::ResourceManager&, const std::string& path) -> kel::Resource* {
            requested.push_back(path);
            return nullptr;
        });
    }
    kel::World later(&resources, nullptr);
    spawn_turret(later, {0, 0, 0});
    spawn_chaser(later, {0, 0, 0}, false, false, 0);

    // The two enemies were spawned once in the fixture's world first; a later world must ask again
    // only for the chaser's quad mesh and imp texture, in that order, and nothing for the turret.
    const std::vector<std::string> want = {"assets/meshes/quad.obj", "assets/textures/doom_imp.png"};
    EXPECT_EQ(requested, want) << "only the chaser's sprite and quad are requested again";
    for (const entt::entity e : later.m_registry.view<TurretComponent>()) {
        // The later turret still gets the same bullet texture handle without requesting it.
        EXPECT_EQ(later.m_registry.get<TurretComponent>(e).bullet_texture,
                  texture("assets/textures/texture_turret_bullet.png"));
    }
}

TEST_F(SpawnersTest, LightsFogWallsAndLevelEnds) {
    spawn("light", {1, 1, 1});
    spawn("light", {2, 2, 2}, {{"light", "150"}});
    std::vector<float> values;
    for (const entt::entity e : registry().view<kel::PointLight>()) {
        const auto& light = registry().get<kel::PointLight>(e);
        // All four components of values hold the light's strength, and reserved is zero.
        EXPECT_EQ(light.values, glm::vec4(light.values.x));
        EXPECT_EQ(light.reserved, glm::vec4(0.0f));
        values.push_back(light.values.x);
    }
    std::sort(values.begin(), values.end());
    // Sorted because view order is not fixed: a record without a "light" key gives 300, and "150"
    // gives 150.
    EXPECT_EQ(values, (std::vector<float>{150.0f, 300.0f}));

    spawn("set_fog", {5, 6, 7}, {{"half_extends", "8 16 32"}});
    entt::entity fog = only("trigger_set_fog");
    // Without colour keys the fog is white with a distance of 500; its trigger box is movable,
    // non-solid and has a callback.
    EXPECT_EQ(registry().get<SetFogData>(fog).colour, glm::vec3(1.0f));
    EXPECT_FLOAT_EQ(registry().get<SetFogData>(fog).distance, 500.0f);
    expect_box(fog, {8, 16, 32}, kel::CollisionMotion::Movable, false, true);
    registry().destroy(fog);
    spawn("set_fog", {5, 6, 7}, {{"half_extends", "8 16 32"}, {"R", "51"}, {"G", "0"}, {"B", "255"}, {"Distance", "900"}});
    fog = only("trigger_set_fog");
    // R = 51 becomes 51 / 255 = 0.2, so colour channels are read as 0..255 and scaled to 0..1.
    EXPECT_NEAR(registry().get<SetFogData>(fog).colour.r, 0.2f, 1e-6f);
    EXPECT_EQ(registry().get<SetFogData>(fog).colour.g, 0.0f);
    EXPECT_FLOAT_EQ(registry().get<SetFogData>(fog).distance, 900.0f);

    spawn("bounding_collision", {0, 0, 0}, {{"half_extends", "64 4 128"}});
    const entt::entity wall = only("bounding_collision");
    // An invisible wall is a fixed, solid box with no callback.
    expect_box(wall, {64, 4, 128}, kel::CollisionMotion::Fixed, true, false);

    spawn("info_level_end", {9, 9, 9}, {{"half_extends", "32 32 32"}});
    spawn("info_level_end", {90, 9, 9}, {{"half_extends", "16 16 16"}});
    const auto named = alive_named("bounding_collision");
    // The two level ends take the name "bounding_collision" too, so the count is the wall plus
    // two.
    EXPECT_EQ(named.size(), 3u) << "level ends share the invisible walls' name";
    std::size_t ends = 0;
    for (const entt::entity e : named) {
        if (e == wall) continue;
        ++ends;
        const bool first = position(e) == glm::vec3(9, 9, 9);
        // Level ends are fixed and non-solid and carry a callback; the first is told apart by its
        // position.
        expect_box(e, first ? glm::vec3(32.0f) : glm::vec3(16.0f), kel::CollisionMotion::Fixed, false, true);
    }
    EXPECT_EQ(ends, 2u);
}

TEST_F(SpawnersTest, StaticBrushModelUsesItsTextureOrTheTestTexture) {
    // The map loader names brush models as children of the loaded map.
    ASSERT_TRUE(world().load_asset("assets/maps/start.bsp", kel::ResourceType::Bsp, false).is_valid());
    spawn("func_door", {4, 5, 6}, {{"model", "assets/maps/start.bsp/model_1"}, {"half_extends", "8 32 64"}});
    entt::entity door = only("door");
    EXPECT_EQ(position(door), glm::vec3(4, 5, 6));
    const auto& drawn = registry().get<kel::MeshRenderComponent>(door);
    EXPECT_EQ(drawn.mesh, kel::make_resource_handle("assets/maps/start.bsp/model_1", kel::ResourceType::Mesh));
    // Without a "texture" key the door is drawn with the test texture, and its box is fixed and
    // solid.
    EXPECT_EQ(drawn.texture, texture("assets/textures/test.png"));
    EXPECT_TRUE(drawn.material_flag_0);
    expect_box(door, {8, 32, 64}, kel::CollisionMotion::Fixed, true, false);
    registry().destroy(door);

    spawn("func_door", {0, 0, 0},
          {{"model", "m"}, {"half_extends", "1 1 1"}, {"texture", "assets/textures/white.png"}});
    door = only("door");
    // A "texture" key replaces the test texture.
    EXPECT_EQ(registry().get<kel::MeshRenderComponent>(door).texture, texture("assets/textures/white.png"));
}

TEST_F(SpawnersTest, BrushRecordsWithoutUsableKeysAreSkippedWithAnError) {
    struct Case {
        const char* classname;
        std::unordered_map<std::string, std::string> properties;
    };
    // A door with no model, a door with no half_extends, fog with no keys, half_extends with two
    // numbers and a half_extends that is not a number each spawn nothing.
    const Case cases[] = {
        {"func_door", {{"half_extends", "8 8 8"}}},
        {"func_door", {{"model", "m"}}},
        {"set_fog", {}},
        {"bounding_collision", {{"half_extends", "8 8"}}},
        {"info_level_end", {{"half_extends", "x"}}},
    };
    for (const Case& c : cases) {
        const std::size_t before = entity_count();
        kel::test::LogCapture log;
        spawn(c.classname, {0, 0, 0}, c.properties);
        EXPECT_EQ(entity_count(), before) << c.classname;
        // At least one error naming the class per skipped record.
        EXPECT_GE(log.count(kel::LOG_ERROR, c.classname), 1) << c.classname;
    }
}

// A numeric key that does not read as a number skips the whole record: no
// unlocked door for "IsLocked" "true", no small health for "Type" "abc".
TEST_F(SpawnersTest, NonNumericKeysSkipTheRecordWithAnErrorNamingClassKeyAndValue) {
    struct Case { const char* classname; const char* key; const char* value; };
    const Case cases[] = {
        {"door_default_x", "IsLocked", "true"}, {"door_default_y", "IsLocked", "yes"},
        {"item_pickup", "Type", "abc"},         {"gun_pickup", "Type", "sniper"},
        {"enemy_chaser", "Drop", "key"},        {"enemy_chaser", "Random", "often"},
        {"light", "light", "bright"},           {"set_fog", "R", "red"},
        {"set_fog", "Distance", "far"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.classname) + " " + c.key);
        const std::size_t before = entity_count();
        kel::test::LogCapture log;
        // half_extends is always valid, so only the one bad numeric key can cause the skip.
        spawn(c.classname, {1, 2, 3}, {{"half_extends", "8 8 8"}, {c.key, c.value}});
        EXPECT_EQ(entity_count(), before) << "nothing spawned";
        // The error names class, origin, key and value exactly, as in: Skipping door_default_x at
        // (1 2 3): "IsLocked" "true" is not a number.
        const std::string message = std::string("Skipping ") + c.classname + " at (1 2 3): \"" + c.key + "\" \"" +
                                    c.value + "\" is not a number";
        EXPECT_EQ(log.count(kel::LOG_ERROR, message), 1);
        // Exactly one error overall, so a bad record is never reported twice.
        EXPECT_EQ(log.count(kel::LOG_ERROR, ""), 1) << "one error per record";
    }
}

TEST_F(SpawnersTest, GunPickupTypeSelectsTheGun) {
    struct Case {
        std::unordered_map<std::string, std::string> properties;
        std::int32_t want_type;  // -1: nothing spawned
    };
    const Case cases[] = {
        {{}, 0},
        {{{"Type", "0"}}, 0},
        {{{"Type", "1"}}, 1},
        {{{"Type", "2"}}, -1},
        {{{"Type", "-1"}}, -1},
        {{{"Type", "sniper"}}, -1},
    };
    for (const Case& c : cases) {
        // The registry is emptied for each case, so the view sees only this case's gun.
        registry().clear();
        spawn("gun_pickup", {3, 4, 5}, c.properties);
        const auto guns = registry().view<GunData>();
        // Types 2 and -1 and a non-number spawn no gun; a missing Type gives 0.
        if (c.want_type < 0) {
            EXPECT_EQ(guns.size(), 0u) << c.properties.size();
            continue;
        }
        ASSERT_EQ(guns.size(), 1u);
        const GunData& gun = registry().get<GunData>(*guns.begin());
        EXPECT_EQ(gun.gun_type, c.want_type);
        // A shotgun (0) starts with 10 rounds, a sniper (1) with 5.
        EXPECT_EQ(gun.ammo, c.want_type == 0 ? 10 : 5);
    }
}

TEST_F(SpawnersTest, GunRecordsHoldTheirTables) {
    const GunData shotgun = make_shotgun(world());
    const GunData sniper = make_sniper(world());

    struct Row {
        // References to the two locals above, which outlive the table.
        const GunData& gun;
        std::int32_t type, ammo, max_ammo, damage;
        float range, cooldown, flash;
        glm::vec3 offset;
        const char* sound;
        const char* mesh;
    };
    const Row rows[] = {
        {shotgun, 0, 10, 64, 20, 256.0f, 0.6f, 15.0f, {0, 10, -6}, "assets/sounds/sfx/shotgun_firing.mp3",
         "assets/meshes/mesh_shotgun.obj"},
        {sniper, 1, 5, 20, 40, 1024.0f, 1.0f, 25.0f, {12, 18, -8}, "assets/sounds/audio_sniper.mp3",
         "assets/meshes/mesh_sniper.obj"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.gun.gun_type, r.type);
        EXPECT_EQ(r.gun.ammo, r.ammo);
        EXPECT_EQ(r.gun.displayed_ammo, 0);
        EXPECT_EQ(r.gun.max_ammo, r.max_ammo);
        EXPECT_EQ(r.gun.damage, r.damage);
        EXPECT_EQ(r.gun.rays_per_shot, 1);
        EXPECT_EQ(r.gun.spread, 0.0f);
        EXPECT_FLOAT_EQ(r.gun.range, r.range);
        EXPECT_FLOAT_EQ(r.gun.cooldown, r.cooldown);
        EXPECT_FLOAT_EQ(r.gun.flash_distance, r.flash);
        EXPECT_EQ(r.gun.view_offset, r.offset);
        EXPECT_EQ(r.gun.fire_sound, kel::make_resource_handle(r.sound, kel::ResourceType::Audio));
        // Making a gun loads its fire sound and texture, not just their handles.
        EXPECT_TRUE(engine().m_resource_manager.is_loaded(r.gun.fire_sound)) << r.sound;
        EXPECT_EQ(r.gun.mesh, kel::make_resource_handle(r.mesh, kel::ResourceType::Mesh));
        EXPECT_TRUE(engine().m_resource_manager.is_loaded(r.gun.texture));
    }
}

}  // namespace
}  // namespace vorn
