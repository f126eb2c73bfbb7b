/*
 * Drives the chaser enemy one system call at a time inside an EnemyScene and checks the results.
 * It covers when the chaser chases or winds up, what blocks its sight, its walk and attack frames,
 * the projectile it throws and what that projectile hits, the items it drops on death, and how it
 * follows the floor. ChaserTest builds a floor, one chaser at the origin and one player. tick
 * calls chaser_system alone, while frame runs it inside scene.frame. ChaserDoorTest adds a door
 * and runs door_system before chaser_system in each frame. Several cases reset the chaser's
 * component between runs, which drops its projectile shape, so those tests make it again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include <glm/geometric.hpp>

#include "enemy_scene.h"
#include "support/log_capture.h"

namespace {

using vorn::test::EnemyScene;

// Default step. After two ticks the wind-up timer reads 2 * kDt, and 40 ticks make 2 s.
constexpr float kDt = 0.05f;

// A chaser standing on a wide floor (top at z 0) and a player hovering just above it.
class ChaserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A box 4000 wide whose top is z 0. The chaser and the player both start at z 30 above it,
        // 100 apart along x.
        scene.add_map_box(glm::vec3(-2000.0f, -2000.0f, -20.0f), glm::vec3(2000.0f, 2000.0f, 0.0f));
        chaser = scene.add_chaser(glm::vec3(0.0f, 0.0f, 30.0f));
        player = scene.add_player(glm::vec3(100.0f, 0.0f, 30.0f));
    }

    void place_player(float x) {
        // Only x changes, so every distance in these tests lies along the x axis.
        kel::Entity(&scene.registry, player).set_position(glm::vec3(x, 0.0f, 30.0f));
        scene.settle();
    }
    // tick calls the system alone, while frame runs it inside the scene's frame.
    void tick(float dt = kDt) { vorn::chaser_system(scene.registry, scene.world, dt); }
    void frame(float dt = kDt) {
        scene.frame(dt, [this](float step) { vorn::chaser_system(scene.registry, scene.world, step); });
    }
    vorn::ChaseEnemyComponent& state() { return scene.registry.get<vorn::ChaseEnemyComponent>(chaser); }
    int current_frame() { return scene.registry.get<kel::WorldSpriteRenderComponent>(chaser).current_frame; }
    glm::vec3 velocity() { return scene.registry.get<kel::VelocityComponent>(chaser).velocity; }
    int pickups() { return static_cast<int>(scene.registry.view<vorn::PickUp>().size()); }

    EnemyScene scene;
    entt::entity chaser = entt::null;
    entt::entity player = entt::null;
};

// The ray towards the player meets his cylinder 10 units before his centre.
TEST_F(ChaserTest, ChasesOnlyBetweenItsChaseDistances) {
    struct Case { float player_x; vorn::ChaserState state; float speed_x; float attack_timer; };
    // Distances are player_x minus the 10 units to the player's cylinder. Chasing happens at 200
    // and 395 away, but not at 50 or 410. At 50 the wind-up timer grows by kDt each tick instead.
    // Speed is 200 with the sign of the direction.
    const Case cases[] = {
        {60.0f, vorn::ChaserState::Idle, 0.0f, 2 * kDt},    // 50 away: too close to chase, near enough to wind up
        {210.0f, vorn::ChaserState::Chasing, 200.0f, 0.0f},    // 200 away: chases at full speed
        {405.0f, vorn::ChaserState::Chasing, 200.0f, 0.0f},    // 395 away
        {420.0f, vorn::ChaserState::Idle, 0.0f, 0.0f},      // 410 away: beyond the chase distance
        {-210.0f, vorn::ChaserState::Chasing, -200.0f, 0.0f},  // behind it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player_x);
        // The component is replaced to reset state, velocity and timers, keeping only the texture.
        // The projectile shape is lost by this and made again.
        state() = vorn::ChaseEnemyComponent{state().projectile_texture, 0.0f};
        state().projectile_shape = kel::make_collision_shape<btSphereShape>(1.0f);
        place_player(c.player_x);
        tick();
        tick();
        EXPECT_EQ(state().state, c.state);
        EXPECT_FLOAT_EQ(velocity().x, c.speed_x);
        EXPECT_FLOAT_EQ(velocity().y, 0.0f);
        EXPECT_FLOAT_EQ(state().attack_timer, c.attack_timer);
    }
}

// A door's trigger box between them (non-solid, no health) neither hides the
// player nor shortens the distance the chaser measures; a solid wall does.
TEST_F(ChaserTest, SeesAndMeasuresThroughTriggerVolumes) {
    struct Case { const char* name; bool solid; vorn::ChaserState state; float speed_x; };
    const Case cases[] = {
        {"trigger volume", false, vorn::ChaserState::Chasing, 200.0f},
        {"solid wall", true, vorn::ChaserState::Idle, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box sits at x 64, between the chaser at 0 and the player at 210. A non-solid box
        // must change neither sight nor distance, while a solid one hides the player.
        const entt::entity box = scene.add_box("box", glm::vec3(64.0f, 0.0f, 30.0f), glm::vec3(20.0f, 60.0f, 60.0f), c.solid);
        state() = vorn::ChaseEnemyComponent{state().projectile_texture, 0.0f};
        state().projectile_shape = kel::make_collision_shape<btSphereShape>(1.0f);
        place_player(210.0f);
        tick();
        tick();
        EXPECT_EQ(state().state, c.state);
        EXPECT_FLOAT_EQ(velocity().x, c.speed_x);
        EXPECT_FLOAT_EQ(state().attack_timer, 0.0f) << "the trigger is no target within attack distance";
        scene.registry.destroy(box);
    }
}

// A default door across the corridor between the chaser (x 0) and the player
// (x 300): its leaf stands at x 142..158 and its trigger reaches x 86..214.
class ChaserDoorTest : public ChaserTest {
protected:
    void add_door(bool locked) {
        // Spawns the door on the floor between the chaser and the player.
        vorn::spawn_default_door(scene.world, glm::vec3(142.0f, 0.0f, 0.0f), true, locked);
        leaf = scene.named("door").front();
        // The player stands at x 300, beyond the leaf and outside the trigger's x 86..214.
        place_player(300.0f);
    }
    // The game's order: doors, then chasers; then the collision step.
    void frames(int count, float dt = 0.02f) {
        for (int i = 0; i < count; ++i) {
            scene.frame(dt, [this](float step) {
                vorn::door_system(scene.registry, scene.world, step);
                vorn::chaser_system(scene.registry, scene.world, step);
            });
        }
    }
    // A closed leaf sits at z 40. The door tests treat more than 60 above that as open.
    float leaf_height() { return scene.registry.get<kel::TransformComponent>(leaf).position.z; }

    entt::entity leaf = entt::null;
};

TEST_F(ChaserDoorTest, AClosedDoorHidesThePlayerAndStopsWhatIsThrownAtHim) {
    add_door(false);
    // 25 frames of 0.02 s give half a second with the player behind the closed door.
    frames(25);
    EXPECT_EQ(state().state, vorn::ChaserState::Idle) << "the player behind the door is not seen";
    EXPECT_EQ(velocity().x, 0.0f);

    // Wound up before the door closed: it throws, and the door takes the projectile.
    state().attack_timer = state().attack_delay;
    frames(150);
    EXPECT_EQ(scene.registry.get<vorn::Player>(player).health, 40);
    EXPECT_TRUE(scene.named("chase_enemy_projectile").empty()) << "the projectile ended at the door";
    // Health stays at 40, no projectile survives and the leaf stays at 40.
    EXPECT_FLOAT_EQ(leaf_height(), 40.0f) << "the door stayed closed";
}

// The chaser is moved to x 100, inside the trigger's x 86..214. An unlocked door then opens, and
// the chaser walks past the leaf's far side at x 158. A locked door stays shut and the chaser
// stays idle at x 100.
TEST_F(ChaserDoorTest, AChaserInTheTriggerOpensAnUnlockedDoorThenSeesThePlayerAndWalksThrough) {
    struct Case { const char* name; bool locked; bool opens; };
    const Case cases[] = {
        {"unlocked", false, true},
        {"locked (chasers carry no keys)", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The door and trigger from the previous case are removed first, so each case sees only
        // its own door.
        for (const entt::entity door : scene.registry.view<vorn::Door>()) scene.registry.destroy(door);
        for (const entt::entity trigger : scene.named("door_trigger")) scene.registry.destroy(trigger);
        add_door(c.locked);
        kel::Entity(&scene.registry, chaser).set_position(glm::vec3(100.0f, 0.0f, 30.0f));
        state() = vorn::ChaseEnemyComponent{state().projectile_texture, 0.0f};
        scene.settle();
        frames(30);
        EXPECT_EQ(leaf_height() > 40.0f + 60.0f, c.opens) << leaf_height();
        const float x = scene.registry.get<kel::TransformComponent>(chaser).position.x;
        if (c.opens) {
            EXPECT_GT(x, 158.0f) << "it saw the player through the open doorway and walked through";
        } else {
            EXPECT_FLOAT_EQ(x, 100.0f);
            EXPECT_EQ(state().state, vorn::ChaserState::Idle);
        }
    }
}

TEST_F(ChaserTest, FarFromThePlayerItStandsStill) {
    kel::Entity(&scene.registry, chaser).set_position(glm::vec3(0.0f, 0.0f, 80.0f));  // in the air
    scene.registry.get<kel::VelocityComponent>(chaser).velocity = glm::vec3(5.0f, 6.0f, 7.0f);
    // Squared distance 710^2 + 50^2 = 506600. The chaser, held in the air at z 80, gets its whole
    // velocity zeroed, including the fall.
    place_player(710.0f);  // 710^2 + 50^2 > 500000
    tick();
    EXPECT_EQ(velocity(), glm::vec3(0.0f));
    EXPECT_EQ(state().state, vorn::ChaserState::Idle);
}

TEST_F(ChaserTest, WalkCycleLoopsOverTheFirstFourFrames) {
    place_player(260.0f);
    state().state = vorn::ChaserState::Chasing;
    int frames_seen[8] = {};
    // The chaser is put back at the origin after every tick, so it stays 250 from the player and
    // keeps chasing. Only frames 0 to 3 may ever show.
    for (int i = 0; i < 40; ++i) {  // 2 s at 0.35 s per frame: five frame changes
        tick();
        ++frames_seen[current_frame()];
        kel::Entity(&scene.registry, chaser).set_position(glm::vec3(0.0f, 0.0f, 30.0f));
    }
    EXPECT_EQ(state().state, vorn::ChaserState::Chasing);
    for (int f = 0; f < 4; ++f) EXPECT_GT(frames_seen[f], 0) << f;
    for (int f = 4; f < 8; ++f) EXPECT_EQ(frames_seen[f], 0) << f;
}

TEST_F(ChaserTest, AttackShowsTheWindUpThenThrowsAndHitsThePlayer) {
    place_player(60.0f);
    // Starting the timer at 0.69, one tick is enough to switch to Attacking. That shows wind-up
    // frame 5 and resets the frame timer.
    state().attack_timer = 0.69f;
    tick();
    ASSERT_EQ(state().state, vorn::ChaserState::Attacking);
    EXPECT_EQ(current_frame(), 5);
    EXPECT_EQ(state().frame_timer, 0.0f);

    int ticks = 0;
    while (scene.named("chase_enemy_projectile").empty() && ticks < 20) {
        EXPECT_EQ(current_frame(), 5);
        tick();
        ++ticks;
    }
    // Frame 5 holds for 0.35 s, which is 7 ticks of 0.05 s, with one tick of slack.
    EXPECT_GE(ticks, 7);  // 0.35 s of frame 5
    EXPECT_LE(ticks, 8);
    EXPECT_EQ(state().state, vorn::ChaserState::Idle);
    EXPECT_EQ(current_frame(), 0);
    EXPECT_EQ(state().attack_timer, 0.0f);

    const auto thrown = scene.named("chase_enemy_projectile");
    ASSERT_EQ(thrown.size(), 1u);
    const entt::entity projectile = thrown.front();
    const auto& transform = scene.registry.get<kel::TransformComponent>(projectile);
    // The projectile starts at the chaser's centre and flies at 200 toward the player along +x. It
    // is non-solid and movable, and uses the chaser's shared projectile shape.
    EXPECT_EQ(transform.position, glm::vec3(0.0f, 0.0f, 30.0f));
    EXPECT_EQ(transform.scale, glm::vec3(4.0f));
    EXPECT_EQ(scene.registry.get<kel::VelocityComponent>(projectile).velocity, glm::vec3(200.0f, 0.0f, 0.0f));
    const auto& billboard = scene.registry.get<kel::BillboardRenderComponent>(projectile);
    EXPECT_EQ(billboard.texture, state().projectile_texture);
    EXPECT_FALSE(billboard.upright);
    EXPECT_TRUE(billboard.material_flag_1);
    EXPECT_FLOAT_EQ(scene.registry.get<kel::LifetimeComponent>(projectile).time_left, 15.0f);
    const auto& collision = scene.registry.get<kel::CollisionComponent>(projectile);
    EXPECT_EQ(collision.movable, kel::CollisionMotion::Movable);
    EXPECT_FALSE(collision.solid);
    const auto* object = static_cast<const kel::CollisionObject*>(collision.collision_object);
    EXPECT_EQ(object->shape(), state().projectile_shape);

    // It leaves through the chaser's own box and ends on the player, 50 units away.
    scene.settle();
    for (int i = 0; i < 20 && scene.registry.valid(projectile); ++i) {
        // The player is put back at x 60 each frame, so a push from the collision step cannot move
        // him out of the projectile's path.
        kel::Entity(&scene.registry, player).set_position(glm::vec3(60.0f, 0.0f, 30.0f));
        scene.frame(0.02f, [](float) {});
    }
    EXPECT_FALSE(scene.registry.valid(projectile));
    // 40 - 15 - 3 is 22, the same health the contact-rules test expects after a hit on the player.
    EXPECT_EQ(scene.registry.get<vorn::Player>(player).health, 40 - 15 - 3);
}

// After the chaser that threw it is destroyed and one frame runs, the projectile's collision
// object must still hold a sphere of radius 1.
TEST_F(ChaserTest, ProjectileShapeOutlivesTheChaser) {
    place_player(60.0f);
    state().attack_timer = 1.0f;
    for (int i = 0; i < 10 && scene.named("chase_enemy_projectile").empty(); ++i) tick();
    const auto thrown = scene.named("chase_enemy_projectile");
    ASSERT_EQ(thrown.size(), 1u);
    scene.registry.destroy(chaser);
    scene.frame(0.001f, [](float) {});
    const auto& collision = scene.registry.get<kel::CollisionComponent>(thrown.front());
    const auto* shape = collision.collision_object->getCollisionShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getShapeType(), SPHERE_SHAPE_PROXYTYPE);
    EXPECT_FLOAT_EQ(static_cast<const btSphereShape*>(shape)->getRadius(), 1.0f);
}

TEST_F(ChaserTest, ProjectileContactRules) {
    const entt::entity wall = scene.add_box("wall", glm::vec3(0.0f, 500.0f, 30.0f), glm::vec3(10.0f), true);
    const entt::entity trigger = scene.add_box("trigger", glm::vec3(0.0f, -500.0f, 30.0f), glm::vec3(10.0f), false);
    const entt::entity other_chaser = scene.add_chaser(glm::vec3(500.0f, 500.0f, 30.0f));
    place_player(60.0f);
    struct Case { const char* name; entt::entity other; bool ends; int health; };
    const Case cases[] = {
        {"another chaser", other_chaser, false, 40},
        {"player", player, true, 22},
        {"wall", wall, true, 40},
        {"trigger (flown through)", trigger, false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.registry.get<vorn::Player>(player).health = 40;
        // A fresh component built with 1.0f throws within ten ticks at this range. Each case
        // therefore gets exactly one new projectile.
        state() = vorn::ChaseEnemyComponent{state().projectile_texture, 1.0f};
        for (int i = 0; i < 10 && scene.named("chase_enemy_projectile").empty(); ++i) tick();
        const auto thrown = scene.named("chase_enemy_projectile");
        ASSERT_EQ(thrown.size(), 1u);
        kel::CollisionData data;
        data.self = thrown.front();
        data.other = c.other;
        // Calls the projectile's contact callback directly with a hand-built contact, without a
        // physics step. Another chaser and a trigger are flown through. The player and a wall end
        // it, and only the player loses health.
        scene.registry.get<kel::CollisionComponent>(data.self).callback(data);
        EXPECT_EQ(scene.registry.any_of<kel::DeathComponent>(data.self), c.ends);
        EXPECT_EQ(scene.registry.get<vorn::Player>(player).health, c.health);
        // The projectile is destroyed by hand, so the next case finds only its own.
        scene.registry.destroy(data.self);
    }
}

// A dead chaser at 800 away stays and drops nothing. Once the player is at 300, the next frame
// removes it and leaves one pickup at the chaser's x and y.
TEST_F(ChaserTest, DeadChaserFarAwayWaitsForThePlayerThenDropsItsItem) {
    state().has_drop = true;
    state().drop_type = 5;  // boss key: the amount is kept as given
    scene.registry.get<vorn::enemyHealth>(chaser).health = 0;
    place_player(800.0f);
    frame();
    EXPECT_TRUE(scene.registry.valid(chaser));
    EXPECT_EQ(pickups(), 0);

    place_player(300.0f);
    frame();
    EXPECT_FALSE(scene.registry.valid(chaser));
    auto view = scene.registry.view<vorn::PickUp>();
    ASSERT_EQ(view.size(), 1u);
    const entt::entity drop = *view.begin();
    EXPECT_EQ(scene.registry.get<vorn::PickUp>(drop).item_type, 5);
    EXPECT_EQ(scene.registry.get<vorn::PickUp>(drop).amount, 1);
    const glm::vec3 where = scene.registry.get<kel::TransformComponent>(drop).position;
    EXPECT_EQ(glm::vec2(where.x, where.y), glm::vec2(0.0f, 0.0f));
}

TEST_F(ChaserTest, RandomDropIsNothingHalfTheTimeElseHealthArmourOrAmmoEvenly) {
    scene.registry.destroy(chaser);
    place_player(300.0f);
    // A fixed seed makes the run repeatable. Of 600 deaths about 300 drop something, about 100
    // each of item types 0, 2 and 8, with the tolerances given.
    std::srand(2024);
    const int deaths = 600;
    std::map<int, int> dropped;
    for (int i = 0; i < deaths; ++i) {
        const entt::entity dying = scene.add_chaser(glm::vec3(0.0f, 0.0f, 30.0f));
        scene.registry.get<vorn::ChaseEnemyComponent>(dying).random_drop = true;
        // Health below zero counts as dead just as zero does: one tick marks the chaser for death.
        scene.registry.get<vorn::enemyHealth>(dying).health = -3;
        tick();
        EXPECT_TRUE(scene.registry.any_of<kel::DeathComponent>(dying));
        kel::death_system(scene.registry);
        for (const entt::entity drop : scene.registry.view<vorn::PickUp>()) {
            ++dropped[scene.registry.get<vorn::PickUp>(drop).item_type];
            // Each drop is counted and then removed, so the next round's view holds only that
            // round's drop.
            scene.registry.emplace_or_replace<kel::DeathComponent>(drop);
        }
        kel::death_system(scene.registry);
    }
    int total = 0;
    for (const auto& [type, count] : dropped) {
        EXPECT_TRUE(type == 0 || type == 2 || type == 8) << type;
        EXPECT_NEAR(count, deaths / 6, 40) << type;
        total += count;
    }
    EXPECT_EQ(dropped.size(), 3u);
    EXPECT_NEAR(total, deaths / 2, 60);
}

TEST_F(ChaserTest, DeadChaserWithoutDropLeavesNothing) {
    scene.registry.get<vorn::enemyHealth>(chaser).health = 0;
    place_player(300.0f);
    frame();
    EXPECT_FALSE(scene.registry.valid(chaser));
    EXPECT_EQ(pickups(), 0);
}

// The player stays out of sight lines and far from the chaser; only the floor rules act.
TEST(ChaserGround, FallsAboveTheFloorAndClimbsWhatIsAboveItsKnees) {
    // vz is the expected vertical speed after one update. It is -100 when falling, +100 when
    // climbing out of the floor or onto a step, and 0 with nothing under it or only a trigger
    // overhead.
    struct Case { const char* name; float z; bool low_ceiling; bool floor; bool trigger_overhead; float vz; };
    const Case cases[] = {
        {"feet above the floor", 40.0f, false, true, false, -100.0f},
        {"feet sunk into the floor", 25.0f, false, true, false, 100.0f},
        {"step above its knees wins over falling", 40.0f, true, true, false, 100.0f},
        {"nothing below or above", 40.0f, false, false, false, 0.0f},
        {"a trigger volume above its knees is no step", 30.0f, false, true, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnemyScene s;
        if (c.floor) s.add_map_box(glm::vec3(-500.0f, -500.0f, -20.0f), glm::vec3(500.0f, 500.0f, 0.0f));
        if (c.low_ceiling) s.add_map_box(glm::vec3(-50.0f, -50.0f, 50.0f), glm::vec3(50.0f, 50.0f, 60.0f));
        if (c.trigger_overhead) s.add_box("trigger", glm::vec3(0.0f, 0.0f, 55.0f), glm::vec3(50.0f, 50.0f, 5.0f), false);
        const entt::entity chaser = s.add_chaser(glm::vec3(0.0f, 0.0f, c.z));
        // The player is 600 away along y and 270 above, too far to chase, so only the floor rules
        // set the velocity.
        s.add_player(glm::vec3(0.0f, 600.0f, 300.0f));
        s.settle();
        // A single call, with no scene frame, so the velocity read back is what the system set.
        vorn::chaser_system(s.registry, s.world, kDt);
        EXPECT_FLOAT_EQ(s.registry.get<kel::VelocityComponent>(chaser).velocity.z, c.vz);
    }
}

TEST_F(ChaserTest, DoesNothingWithoutAPlayerAndLogsAnUnknownState) {
    scene.registry.destroy(player);
    scene.registry.get<kel::VelocityComponent>(chaser).velocity = glm::vec3(1.0f, 2.0f, 3.0f);
    // With no player the system leaves velocity exactly as it was.
    tick();
    EXPECT_EQ(velocity(), glm::vec3(1.0f, 2.0f, 3.0f));

    player = scene.add_player(glm::vec3(200.0f, 0.0f, 30.0f));
    scene.settle();
    // An unknown state value logs one error. The state and the sprite frame are kept, and
    // horizontal speed is zeroed.
    state().state = static_cast<vorn::ChaserState>(9);
    scene.registry.get<kel::WorldSpriteRenderComponent>(chaser).current_frame = 4;
    kel::test::LogCapture log;
    tick();
    EXPECT_EQ(log.count(kel::LOG_ERROR, "Enemy sprite state defaulted"), 1);
    EXPECT_EQ(state().state, static_cast<vorn::ChaserState>(9));
    EXPECT_EQ(current_frame(), 4);
    EXPECT_EQ(velocity().x, 0.0f);
}

}  // namespace
