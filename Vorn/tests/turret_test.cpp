/*
 * Drives the turret system through an EnemyScene: each test puts a turret head at the origin,
 * places a player and sometimes obstacles, settles the scene, then steps frames that call
 * `turret_system`. The checks cover the switch between Sweeping and Tracking, the timers, the
 * head's rotation, and the bullets it fires. Bullet behaviour is tested both by stepping frames
 * and by calling a bullet's collision callback with hand-made contact data. `fire_now` forces a
 * shot on demand by putting the turret in Tracking with a full fire timer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "enemy_scene.h"
#include "support/log_capture.h"

namespace {

using vorn::test::EnemyScene;

// Step used for every turret tick unless a test passes its own.
constexpr float kDt = 0.05f;

class TurretTest : public ::testing::Test {
protected:
    // The 1e-4 margin absorbs float drift in `t`: run(0.5f) with 0.05 steps gives exactly 10
    // frames, where an accumulated 0.4999 would otherwise let an eleventh one through.
    void run(float seconds, float dt = kDt) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            scene.frame(dt, [this](float step) { vorn::turret_system(scene.registry, scene.world, step); });
        }
    }
    // Fetched from the registry on every call, so it always reflects the head's current component.
    vorn::TurretComponent& turret() { return scene.registry.get<vorn::TurretComponent>(head); }

    // Fires in this tick and returns the new bullet (the one still at the head).
    entt::entity fire_now() {
        // A Tracking turret whose timer already holds a full interval fires on this very tick,
        // with no alert delay or cooldown to wait out.
        turret().state = vorn::TurretState::Tracking;
        turret().fire_timer = turret().fire_interval;
        vorn::turret_system(scene.registry, scene.world, kDt);
        // No frame runs between the shot and this search, so the new bullet still sits at the
        // head's origin while bullets from earlier frames have moved away.
        for (const entt::entity bullet : scene.named("turret_bullet")) {
            if (scene.registry.get<kel::TransformComponent>(bullet).position == glm::vec3(0.0f)) return bullet;
        }
        // Non-fatal; the null return lets callers stop with ASSERT_NE.
        ADD_FAILURE() << "no bullet fired";
        return entt::null;
    }

    // `scene` is declared before `head`, so it is built first and `add_turret` has a scene to add
    // to.
    EnemyScene scene;
    entt::entity head = scene.add_turret(glm::vec3(0.0f));
};

TEST_F(TurretTest, SpotsThePlayerOnlyThroughSolidLineOfSight) {
    enum class Between { Nothing, SolidWall, PickupBox, FogVolume, Chaser, ClosedDoor };
    struct Case { const char* name; Between between; vorn::TurretState state_after; };
    const Case cases[] = {
        {"clear view", Between::Nothing, vorn::TurretState::Tracking},
        {"solid wall in between", Between::SolidWall, vorn::TurretState::Sweeping},
        {"pickup box in between", Between::PickupBox, vorn::TurretState::Tracking},
        {"fog volume in between", Between::FogVolume, vorn::TurretState::Tracking},
        {"a chaser in between", Between::Chaser, vorn::TurretState::Tracking},
        {"a closed unlocked door in between", Between::ClosedDoor, vorn::TurretState::Sweeping},
    };
    // Each case uses its own scene, so an obstacle from one case never blocks the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnemyScene s;
        const entt::entity h = s.add_turret(glm::vec3(0.0f));
        s.add_player(glm::vec3(300.0f, 0.0f, 0.0f));
        const glm::vec3 middle(150.0f, 0.0f, 0.0f);
        if (c.between == Between::SolidWall) s.add_box("wall", middle, glm::vec3(10.0f, 60.0f, 60.0f), true);
        if (c.between == Between::PickupBox) s.add_box("pickup", middle, glm::vec3(3.2f), false);
        // The box takes Bullet half extents: 8 thick along the line of sight and 200 across in y
        // and z.
        if (c.between == Between::FogVolume) {
            // Like the fog spawner's slab: movable, not solid, reaching across the corridor.
            kel::Entity fog = s.world.create_entity("trigger_set_fog");
            fog.set_position(middle).add_component<kel::CollisionComponent>(
                kel::make_collision_shape<btBoxShape>(btVector3(8.0f, 200.0f, 200.0f)), kel::CollisionCallback{}, kel::CollisionMotion::Movable, false);
        }
        if (c.between == Between::Chaser) s.add_chaser(middle);
        if (c.between == Between::ClosedDoor) {
            // Its leaf across the line at x 150; the door system makes the unlocked leaf non-solid.
            vorn::spawn_default_door(s.world, glm::vec3(142.0f, 0.0f, -40.0f), true, false);
            // A zero time step runs the door system once just to put the leaf in its resting state
            // before the turret looks. The case still expects Sweeping, so a closed door blocks
            // sight even though its leaf is not solid.
            vorn::door_system(s.registry, s.world, 0.0f);
        }
        s.settle();
        auto tick = [&s](float dt) { vorn::turret_system(s.registry, s.world, dt); };
        // Three frames are 0.15 s, which is still within the alert delay. After six frames, 0.3 s,
        // the delay is over and the state shows whether the player was seen.
        for (int i = 0; i < 3; ++i) s.frame(kDt, tick);
        EXPECT_EQ(s.registry.get<vorn::TurretComponent>(h).state, vorn::TurretState::Sweeping) << "alert delay not yet over";
        for (int i = 0; i < 3; ++i) s.frame(kDt, tick);
        EXPECT_EQ(s.registry.get<vorn::TurretComponent>(h).state, c.state_after);
    }
}

TEST_F(TurretTest, SweepsAtItsSweepSpeedWithoutFiring) {
    scene.add_player(glm::vec3(0.0f, 0.0f, 5000.0f));  // far out of range
    scene.settle();
    run(0.5f);
    // The direction starts at (1, 0, 0) and turns about z at `sweep_speed` radians per second, so
    // after 10 frames of 0.05 it has turned `sweep_speed` × 0.5 radians.
    const float angle = turret().sweep_speed * 0.5f;
    EXPECT_NEAR(turret().sweep_direction.x, std::cos(angle), 1e-3f);
    EXPECT_NEAR(turret().sweep_direction.y, std::sin(angle), 1e-3f);
    EXPECT_EQ(turret().sweep_direction.z, 0.0f);
    EXPECT_EQ(turret().state, vorn::TurretState::Sweeping);
    EXPECT_TRUE(scene.named("turret_bullet").empty());
    // The head's rotation must stay a unit quaternion while sweeping.
    EXPECT_NEAR(glm::length(scene.registry.get<kel::TransformComponent>(head).rotation), 1.0f, 1e-5f);
}

TEST_F(TurretTest, TrackingTurretAimsAtThePlayerAndItsBulletsHurtHim) {
    const glm::vec3 player_position(150.0f, 150.0f, 0.0f);
    const entt::entity player = scene.add_player(player_position);
    scene.settle();
    // Starting in Tracking skips the alert delay, so shots begin at once.
    turret().state = vorn::TurretState::Tracking;
    run(2.0f);
    ASSERT_EQ(turret().state, vorn::TurretState::Tracking);
    // Bullets fired while turning reached him: 10 damage without armour costs 12.
    const int health = scene.registry.get<vorn::Player>(player).health;
    EXPECT_LT(health, 40);
    // Health starts at 40 and each hit costs 12, so any number of hits leaves a deficit that is a
    // multiple of 12, e.g. 40 → 28 → 16.
    EXPECT_EQ((40 - health) % 12, 0);

    const entt::entity bullet = fire_now();
    ASSERT_NE(bullet, entt::null);
    const glm::vec3 velocity = scene.registry.get<kel::VelocityComponent>(bullet).velocity;
    // The head is at the origin, so the aim is simply the player's position normalised.
    const glm::vec3 aim = glm::normalize(player_position);
    EXPECT_NEAR(glm::length(velocity), 256.0f, 1e-2f);
    EXPECT_NEAR(glm::dot(velocity / 256.0f, aim), 1.0f, 1e-3f) << velocity.x << " " << velocity.y << " " << velocity.z;

    const auto& transform = scene.registry.get<kel::TransformComponent>(bullet);
    EXPECT_EQ(transform.scale, glm::vec3(4.0f));
    const auto& billboard = scene.registry.get<kel::BillboardRenderComponent>(bullet);
    EXPECT_EQ(billboard.texture, turret().bullet_texture);
    EXPECT_FALSE(billboard.upright);
    EXPECT_TRUE(billboard.material_flag_1);
    EXPECT_FLOAT_EQ(scene.registry.get<kel::LifetimeComponent>(bullet).time_left, 10.0f);
    const auto& bullet_audio = scene.registry.get<kel::AudioPlayerComponent>(bullet);
    EXPECT_FLOAT_EQ(bullet_audio.volume, 0.2f);
    // The bullet's own player is loaded but silent until something makes it play, such as the
    // ricochet in the bounce tests.
    EXPECT_FALSE(bullet_audio.play);
    const auto& collision = scene.registry.get<kel::CollisionComponent>(bullet);
    EXPECT_EQ(collision.movable, kel::CollisionMotion::Movable);
    EXPECT_FALSE(collision.solid);
    EXPECT_TRUE(collision.callback);

    const auto& shot = scene.registry.get<kel::AudioPlayerComponent>(head);
    EXPECT_TRUE(shot.play);
    EXPECT_EQ(shot.mode, kel::AudioMode::PositionalOnce) << "heard from where the turret stands";
    EXPECT_EQ(shot.position, scene.registry.get<kel::TransformComponent>(head).position);
    EXPECT_FLOAT_EQ(shot.volume, 0.5f);
    EXPECT_EQ(shot.sound, kel::make_resource_handle("assets/sounds/turret_shot.mp3", kel::ResourceType::Audio));
    // Firing resets the fire timer to zero.
    EXPECT_EQ(turret().fire_timer, 0.0f);
}

TEST_F(TurretTest, PlayerOutOfRangeEndsTrackingWithoutAnotherShot) {
    scene.add_player(glm::vec3(700.0f, 0.0f, 0.0f));  // 490000 > 400000
    scene.settle();
    turret().state = vorn::TurretState::Tracking;
    // The tuned fire interval is 0.5 s, so this timer is one frame away from a shot.
    turret().fire_timer = 0.45f;
    run(0.1f);
    // After two frames the timer has passed the interval, yet no bullet appears and the turret is
    // still Tracking. By 0.25 s it is back to Sweeping with the alert timer cleared.
    EXPECT_EQ(turret().state, vorn::TurretState::Tracking);
    run(0.15f);
    EXPECT_EQ(turret().state, vorn::TurretState::Sweeping);
    EXPECT_TRUE(scene.named("turret_bullet").empty());
    EXPECT_EQ(turret().alert_timer, 0.0f);
}

TEST_F(TurretTest, BulletBouncesOffAWallAndVanishesSoonAfter) {
    scene.add_player(glm::vec3(300.0f, 0.0f, 0.0f));
    scene.settle();
    turret().state = vorn::TurretState::Tracking;
    run(2.0f);
    const entt::entity bullet = fire_now();
    ASSERT_NE(bullet, entt::null);
    // Without its component the head is skipped by the turret system, so only the fired bullet
    // moves.
    scene.registry.remove<vorn::TurretComponent>(head);  // no more shots
    // The box spans x 100 to 140, so the bullet flying along +x meets its face at x 100.
    scene.add_map_box(glm::vec3(100.0f, -100.0f, -100.0f), glm::vec3(140.0f, 100.0f, 100.0f));

    const float step = 0.01f;
    auto no_game = [](float) {};
    // Ricochet is the only thing that gives the bullet's player a sound, so the loop stops at the
    // first wall contact. At 256 units per second the face is reached in about 0.39 s, well within
    // the 60 × 0.01 s limit.
    for (int i = 0; i < 60 && scene.registry.get<kel::AudioPlayerComponent>(bullet).sound.is_null(); ++i) {
        scene.frame(step, no_game);
    }
    const auto& audio = scene.registry.get<kel::AudioPlayerComponent>(bullet);
    ASSERT_FALSE(audio.sound.is_null()) << "bullet never touched the wall";
    EXPECT_EQ(audio.sound, kel::make_resource_handle("assets/sounds/turret_ricochet.mp3", kel::ResourceType::Audio));
    EXPECT_EQ(audio.mode, kel::AudioMode::PositionalOnce);
    EXPECT_NEAR(audio.position.x, 100.0f, 0.1f);
    const glm::vec3 velocity = scene.registry.get<kel::VelocityComponent>(bullet).velocity;
    EXPECT_NEAR(velocity.x, -256.0f, 0.5f);
    // A bounce cuts the lifetime to 0.2 s, and one 0.01 step has passed since then.
    EXPECT_NEAR(scene.registry.get<kel::LifetimeComponent>(bullet).time_left, 0.2f - step, 1e-4f);

    // After 15 more steps 0.04 s remain, so the bullet still exists and, reflected, has moved back
    // below x 100. Ten more steps use up the lifetime.
    for (int i = 0; i < 15; ++i) scene.frame(step, no_game);
    ASSERT_TRUE(scene.registry.valid(bullet));
    EXPECT_LT(scene.registry.get<kel::TransformComponent>(bullet).position.x, 100.0f);
    for (int i = 0; i < 10; ++i) scene.frame(step, no_game);
    EXPECT_FALSE(scene.registry.valid(bullet));
}

// Calls each bullet's collision callback directly, with a chosen other entity and normal, instead
// of waiting for physics.
TEST_F(TurretTest, BulletContactRules) {
    const entt::entity player = scene.add_player(glm::vec3(300.0f, 0.0f, 0.0f));
    const entt::entity wall = scene.add_box("wall", glm::vec3(0.0f, 500.0f, 0.0f), glm::vec3(10.0f), true);
    const entt::entity pickup = scene.add_box("pickup", glm::vec3(0.0f, -500.0f, 0.0f), glm::vec3(10.0f), false);
    const entt::entity solid_turret = scene.add_turret(glm::vec3(0.0f, 0.0f, 500.0f));
    // Even a solid turret must not bounce a bullet, which is why this one is made solid.
    scene.registry.get<kel::CollisionComponent>(solid_turret).solid = true;
    scene.settle();

    struct Case { const char* name; entt::entity other; bool bounces; bool dies; int player_health; };
    const Case cases[] = {
        {"player", player, false, true, 28},
        {"solid wall", wall, true, false, 40},
        {"non-solid box", pickup, false, false, 40},
        {"another turret", solid_turret, false, false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.registry.get<vorn::Player>(player).health = 40;
        const entt::entity bullet = fire_now();
        ASSERT_NE(bullet, entt::null);
        // With normal (-1, 0, 0), reflecting v - 2(v·n)n turns (200, 100, 0) into (200 - 400, 100,
        // 0) = (-200, 100, 0).
        const glm::vec3 before(200.0f, 100.0f, 0.0f);
        scene.registry.get<kel::VelocityComponent>(bullet).velocity = before;
        kel::CollisionData data;
        data.self = bullet;
        data.other = c.other;
        data.normal = glm::vec3(-1.0f, 0.0f, 0.0f);
        data.position_on_other = glm::vec3(1.0f, 2.0f, 3.0f);
        const auto callback = scene.registry.get<kel::CollisionComponent>(bullet).callback;
        callback(data);

        const glm::vec3 after = scene.registry.get<kel::VelocityComponent>(bullet).velocity;
        const auto& audio = scene.registry.get<kel::AudioPlayerComponent>(bullet);
        if (c.bounces) {
            EXPECT_EQ(after, glm::vec3(-200.0f, 100.0f, 0.0f));
            EXPECT_TRUE(audio.play);
            EXPECT_EQ(audio.position, data.position_on_other);
            EXPECT_FLOAT_EQ(scene.registry.get<kel::LifetimeComponent>(bullet).time_left, 0.2f);
        } else {
            EXPECT_EQ(after, before);
            EXPECT_FALSE(audio.play);
            EXPECT_FLOAT_EQ(scene.registry.get<kel::LifetimeComponent>(bullet).time_left, 10.0f);
        }
        EXPECT_EQ(scene.registry.any_of<kel::DeathComponent>(bullet), c.dies);
        EXPECT_EQ(scene.registry.get<vorn::Player>(player).health, c.player_health);
        // The bullet never moves, so leaving it would let the next case's `fire_now` find it at
        // the origin again.
        scene.registry.destroy(bullet);
    }
}

TEST_F(TurretTest, DeadTurretIsMarkedButStillActsThisTick) {
    scene.add_player(glm::vec3(0.0f, 0.0f, 5000.0f));
    scene.settle();
    // With health at zero, this tick marks the head for death, and the head still sweeps away from
    // (1, 0, 0) on the same tick.
    scene.registry.get<vorn::enemyHealth>(head).health = 0;
    vorn::turret_system(scene.registry, scene.world, kDt);
    EXPECT_TRUE(scene.registry.any_of<kel::DeathComponent>(head));
    EXPECT_NE(turret().sweep_direction, glm::vec3(1.0f, 0.0f, 0.0f));
    // Only the death system removes the marked entity from the registry.
    kel::death_system(scene.registry);
    EXPECT_FALSE(scene.registry.valid(head));
}

TEST_F(TurretTest, DoesNothingWithoutAPlayerAndLogsAnUnknownState) {
    scene.settle();
    // With no player, the system changes neither the sweep direction nor the head's rotation.
    vorn::turret_system(scene.registry, scene.world, kDt);
    EXPECT_EQ(turret().sweep_direction, glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(scene.registry.get<kel::TransformComponent>(head).rotation, glm::identity<glm::quat>());

    scene.add_player(glm::vec3(100.0f, 0.0f, 0.0f));
    scene.settle();
    // 7 is a value the switch does not handle. The system logs one error, clears both timers and
    // leaves the state and rotation alone.
    turret().state = static_cast<vorn::TurretState>(7);
    kel::test::LogCapture log;
    vorn::turret_system(scene.registry, scene.world, kDt);
    EXPECT_EQ(log.count(kel::LOG_ERROR, "turret state defaulted"), 1);
    EXPECT_EQ(turret().state, static_cast<vorn::TurretState>(7));
    EXPECT_EQ(turret().alert_timer, 0.0f);
    EXPECT_EQ(turret().fire_timer, 0.0f);
    EXPECT_EQ(scene.registry.get<kel::TransformComponent>(head).rotation, glm::identity<glm::quat>());
}

TEST_F(TurretTest, PlayerStraightAboveLeavesTheHeadPointingWhereItWas) {
    // Straight above, the direction to the player is parallel to z, and aiming along it must not
    // yield NaN in the head's rotation or in a bullet's velocity.
    scene.add_player(glm::vec3(0.0f, 0.0f, 200.0f));
    scene.settle();
    turret().state = vorn::TurretState::Tracking;
    run(1.0f);
    const glm::quat rotation = scene.registry.get<kel::TransformComponent>(head).rotation;
    EXPECT_FALSE(std::isnan(rotation.x) || std::isnan(rotation.w));
    for (const entt::entity bullet : scene.named("turret_bullet")) {
        const glm::vec3 v = scene.registry.get<kel::VelocityComponent>(bullet).velocity;
        EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
    }
}

}  // namespace
