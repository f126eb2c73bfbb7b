// The weapon system: switching guns, the gun model in front of the camera, and
// hitscan shots with their cadence, range, sound and muzzle flash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/platform/arena.h"
#include "kel/platform/input.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"
#include "kel/world/world.h"
#include "levels/levels.h"
#include "support/fake_input.h"

namespace {

// Eye height 24 matches the tuned player; the camera is placed here in SetUp.
constexpr glm::vec3 kEye{0.0f, 0.0f, 24.0f};

// Every path is built from the name, so guns with different names have distinct sound, texture and
// mesh handles. A range of 0 means unlimited, and 20 damage takes an enemy from 100 to 80.
vorn::GunData test_gun(const char* name, std::int32_t ammo, float range, float cooldown) {
    vorn::GunData gun;
    gun.ammo = ammo;
    gun.max_ammo = 64;
    gun.damage = 20;
    gun.rays_per_shot = 1;
    gun.range = range;
    gun.cooldown = cooldown;
    gun.flash_distance = 15.0f;
    gun.view_offset = glm::vec3(12.0f, 18.0f, -8.0f);
    const std::string base(name);
    gun.fire_sound = kel::make_resource_handle("assets/sounds/" + base + ".mp3", kel::ResourceType::Audio);
    gun.texture = kel::make_resource_handle("assets/textures/" + base + ".png", kel::ResourceType::Texture);
    gun.mesh = kel::make_resource_handle("assets/meshes/" + base + ".obj", kel::ResourceType::Mesh);
    return gun;
}

// A world without a renderer holding the player at the origin, its camera at eye
// height looking along +y; textures load as empty records.
class WeaponsTest : public ::testing::Test {
protected:
    // Textures load as blank arena records, so no image file is read. SetUp is run again after
    // `reg().clear()` to rebuild the player and camera.
    void SetUp() override {
        m_resources.set_loader(kel::ResourceType::Texture, [](kel::ResourceManager&, const std::string&) {
            return static_cast<kel::Resource*>(kel::arena_new<kel::TextureResource>());
        });
        m_player = vorn::create_player(m_world);
        m_camera = m_world.get_camera();
        kel::Entity(&reg(), m_camera).set_position(kEye);
    }

    entt::registry& reg() { return m_world.m_registry; }
    vorn::Player& player() { return reg().get<vorn::Player>(m_player); }
    kel::MeshRenderComponent& model() { return reg().get<kel::MeshRenderComponent>(player().gun_model); }

    // Gives a gun and takes it in hand, as a gun pickup does.
    void give(const vorn::GunData& gun) {
        // Appends the gun at `gun_count` and selects it. `gun_changed` makes the next weapon frame
        // apply the switch, which the tests see cleared afterwards.
        vorn::Player& p = player();
        p.guns[static_cast<std::size_t>(p.gun_count)] = gun;
        p.current_gun = p.gun_count++;
        p.gun_changed = true;
    }

    // Enemy health is added only when health is positive, so walls, triggers and doors have none.
    // Every box is Fixed.
    entt::entity add_box(const char* name, glm::vec3 centre, glm::vec3 half, bool solid, int health) {
        kel::Entity e = m_world.create_entity(name);
        e.set_position(centre);
        if (health > 0) e.add_component<vorn::enemyHealth>(vorn::enemyHealth{health});
        e.add_component<kel::CollisionComponent>(
            kel::make_collision_shape<btBoxShape>(btVector3(half.x, half.y, half.z)), kel::CollisionCallback{}, kel::CollisionMotion::Fixed,
            solid);
        return e.id();
    }
    entt::entity add_enemy(glm::vec3 centre, int health = 100) {
        // Half extent 15, so the front face is 15 units before the centre.
        return add_box("enemy", centre, glm::vec3(15.0f), false, health);
    }

    // Puts every collision object where its entity is, so rays find them.
    void sync_collision() { m_world.m_collision_world.tick(0.0f, reg()); }

    void frame(float dt) {
        // Input is updated before the weapon system, so it reads this frame's fake buttons, axes
        // and scroll.
        kel::Input::update();
        vorn::weapon_system(reg(), m_world, dt);
    }

    int health_of(entt::entity e) { return reg().get<vorn::enemyHealth>(e).health; }

    // A muzzle flash is found by its name, "temp_light".
    std::vector<entt::entity> flashes() {
        std::vector<entt::entity> found;
        for (const entt::entity e : reg().view<kel::NameComponent>()) {
            if (reg().get<kel::NameComponent>(e).name == "temp_light") found.push_back(e);
        }
        return found;
    }

    kel::test::FakeInput m_input;
    // Declared before `m_world`, which keeps its address, so it is built first and outlives the
    // world.
    kel::ResourceManager m_resources;
    kel::World m_world{&m_resources, nullptr};
    entt::entity m_player = entt::null;
    entt::entity m_camera = entt::null;
};

TEST_F(WeaponsTest, WheelAndBumpersSwitchWithinTheGunsCarried) {
    struct Case {
        const char* what;
        int guns, current, scroll;
        bool left_bumper, right_bumper;
        int want;
    };
    // Wheel notches step through the carried guns from the current one, clamped between no gun
    // (-1) and the last gun. A fresh bumper press steps one gun back (left) or forward (right) and
    // ignores the wheel, e.g. from gun 1 left gives 0 and both give 2.
    const Case cases[] = {
        {"-1 notch puts gun 0 away", 1, 0, -1, false, false, -1},
        {"+1 notch takes gun 0 back", 1, -1, 1, false, false, 0},
        {"+3 notches stop at the last gun", 2, 0, 3, false, false, 1},
        {"far below the first gun is no gun", 3, 2, -9, false, false, -1},
        {"left bumper overrides the wheel", 3, 1, 2, true, false, 0},
        {"right bumper wins over left", 3, 1, -2, true, true, 2},
        {"no guns: the wheel does nothing", 0, -1, 1, false, false, -1},
    };
    m_input.connect_gamepad();
    const vorn::GunData guns[] = {test_gun("a", 5, 0, 1), test_gun("b", 5, 0, 1), test_gun("c", 5, 0, 1)};
    for (const Case& c : cases) {
        // A fresh player keeps the existing gun model entity, so `model()` still finds its
        // component.
        vorn::Player fresh;
        fresh.gun_model = player().gun_model;
        player() = fresh;
        for (int i = 0; i < c.guns; ++i) give(guns[i]);
        player().current_gun = c.current;
        player().gun_changed = false;
        model() = kel::MeshRenderComponent{};
        frame(0.01f);  // bumpers released: the next frame sees a fresh press

        m_input.scroll(0.0, c.scroll);
        m_input.set_gamepad_button(kel::GamepadButton::LeftBumper, c.left_bumper);
        m_input.set_gamepad_button(kel::GamepadButton::RightBumper, c.right_bumper);
        // A known texture lets the "no gun" cases show that putting a gun away clears the mesh but
        // leaves the texture.
        model().texture = guns[0].texture;
        frame(0.01f);
        m_input.set_gamepad_button(kel::GamepadButton::LeftBumper, false);
        m_input.set_gamepad_button(kel::GamepadButton::RightBumper, false);

        EXPECT_EQ(player().current_gun, c.want) << c.what;
        EXPECT_FALSE(player().gun_changed) << c.what;
        if (c.want >= 0) {
            EXPECT_EQ(model().mesh, guns[c.want].mesh) << c.what;
            EXPECT_EQ(model().texture, guns[c.want].texture) << c.what;
        } else {
            EXPECT_TRUE(model().mesh.is_null()) << c.what;
            EXPECT_EQ(model().texture, guns[0].texture) << c.what << ": the texture is left as it was";
        }
    }
}

TEST_F(WeaponsTest, HeldTriggerFiresOncePerCooldownStartingAfterTheChange) {
    give(test_gun("gun", 50, 0.0f, 0.5f));
    m_input.set_mouse_button(0, true);
    std::vector<int> shot_frames;
    for (int i = 1; i <= 13; ++i) {
        const int ammo = player().guns[0].ammo;
        // Frame 1 handles the change and resets the timer. Frames 2 to 5 add up to exactly 0.5 s,
        // so the first shot is at frame 5, then every 4 frames.
        frame(0.125f);  // exact in binary, so 4 frames make exactly 0.5 s
        if (player().guns[0].ammo != ammo) shot_frames.push_back(i);
    }
    // The change resets the timer; a shot needs 0.5 s accumulated, equality included.
    EXPECT_EQ(shot_frames, (std::vector<int>{5, 9, 13}));
}

TEST_F(WeaponsTest, RightTriggerFiresOnlyWhenFullyDown) {
    m_input.connect_gamepad();
    struct Case {
        float trigger;
        bool fires;
    };
    // Axis 5 is read as the right trigger; 0.99 does nothing, and only a full 1.0 fires a round.
    for (const Case c : {Case{0.99f, false}, Case{1.0f, true}}) {
        // The designated initialiser rebuilds the player but keeps its gun model entity.
        player() = vorn::Player{.gun_model = player().gun_model};
        give(test_gun("gun", 5, 0.0f, 0.0f));
        m_input.set_axis(5, c.trigger);
        frame(0.1f);
        EXPECT_EQ(player().guns[0].ammo, c.fires ? 4 : 5) << "trigger " << c.trigger;
    }
}

TEST_F(WeaponsTest, EmptyGunNeitherFiresNorSounds) {
    give(test_gun("gun", 0, 0.0f, 0.0f));
    const entt::entity enemy = add_enemy({0, 100, 24});
    sync_collision();
    m_input.set_mouse_button(0, true);
    // Even held for three frames, an empty gun spends no ammo, deals no damage, plays no sound and
    // makes no flash.
    for (int i = 0; i < 3; ++i) frame(0.1f);
    EXPECT_EQ(player().guns[0].ammo, 0);
    EXPECT_EQ(health_of(enemy), 100);
    EXPECT_FALSE(reg().get<kel::AudioPlayerComponent>(m_player).play);
    EXPECT_TRUE(flashes().empty());
}

TEST_F(WeaponsTest, ShotDamagesOnlyTheFirstThingHitWithinRange) {
    struct Case {
        const char* what;
        float range;
        int rays;
        bool wall_in_front, enemy_in_front, trigger_in_front;
        int want_far_health, want_near_health;
        bool door_in_front = false;  // a closed, unlocked door leaf: not solid, no health
    };
    // Far enemy centred 300 ahead (its face at 285), near one 100 ahead.
    const Case cases[] = {
        {"shotgun range 256 falls short", 256.0f, 1, false, false, false, 100, 100},
        {"sniper range 1024 reaches", 1024.0f, 1, false, false, false, 80, 100},
        {"unlimited range reaches", 0.0f, 1, false, false, false, 80, 100},
        {"each ray of a shot damages", 1024.0f, 3, false, false, false, 40, 100},
        {"a wall stops the shot", 1024.0f, 1, true, false, false, 100, 100},
        {"the nearer enemy shields the farther", 1024.0f, 1, false, true, false, 100, 80},
        {"a door's trigger box lets the shot through", 1024.0f, 1, false, false, true, 80, 100},
        {"a closed door stops the shot", 1024.0f, 1, false, false, true, 100, 100, true},
    };
    for (const Case& c : cases) {
        // Clearing the registry and rerunning SetUp gives each case a new player, camera and set
        // of boxes.
        reg().clear();
        SetUp();
        vorn::GunData gun = test_gun("gun", 5, c.range, 0.0f);
        gun.rays_per_shot = c.rays;
        give(gun);
        const entt::entity far_enemy = add_enemy({0, 300, 24});
        // When not in front, the near enemy sits 200 to the side, off the line of fire, so its
        // health should stay at 100.
        const entt::entity near_enemy = c.enemy_in_front ? add_enemy({0, 100, 24}) : add_enemy({200, 100, 24});
        if (c.wall_in_front) add_box("wall", {0, 150, 24}, {50, 5, 50}, true, 0);
        if (c.trigger_in_front) add_box("door_trigger", {0, 150, 24}, {60, 64, 50}, false, 0);
        if (c.door_in_front) reg().emplace<vorn::Door>(add_box("door", {0, 150, 24}, {48, 8, 40}, false, 0));
        // Without this sync the rays would not find the new boxes.
        sync_collision();

        m_input.set_mouse_button(0, true);
        frame(0.1f);
        m_input.set_mouse_button(0, false);

        // A shot costs one round however many rays it has; three rays of 20 take the far enemy
        // from 100 to 40.
        EXPECT_EQ(player().guns[0].ammo, 4) << c.what;
        EXPECT_EQ(health_of(far_enemy), c.want_far_health) << c.what;
        EXPECT_EQ(health_of(near_enemy), c.want_near_health) << c.what;
    }
}

TEST_F(WeaponsTest, ShotPlaysTheGunSoundAndLeavesAShortFlashInFront) {
    // Camera turned 90 degrees to the left: forward is -x.
    const glm::quat turn = glm::angleAxis(1.57079633f, glm::vec3(0, 0, 1));
    kel::Entity(&reg(), m_camera).set_rotation(turn);
    const vorn::GunData gun = test_gun("gun", 5, 0.0f, 0.0f);
    give(gun);
    m_input.set_mouse_button(0, true);
    frame(0.1f);

    const auto& audio = reg().get<kel::AudioPlayerComponent>(m_player);
    EXPECT_TRUE(audio.play);
    EXPECT_EQ(audio.sound, gun.fire_sound);
    // The shooter's own sound plays flat, not from a position in the world.
    EXPECT_EQ(audio.mode, kel::AudioMode::FlatOnce);

    const std::vector<entt::entity> lights = flashes();
    ASSERT_EQ(lights.size(), 1u);
    const entt::entity flash = lights[0];
    // Gun model at eye + turn * (12, 18, -8) = (-18, 12, 16); flash 15 further along -x.
    const auto& transform = reg().get<kel::TransformComponent>(flash);
    EXPECT_NEAR(transform.position.x, -33.0f, 1e-3f);
    EXPECT_NEAR(transform.position.y, 12.0f, 1e-3f);
    EXPECT_NEAR(transform.position.z, 16.0f, 1e-3f);
    // The flash is a billboard of scale 10 that lives 0.05 s and lights 500 units around it
    // without shadows.
    EXPECT_FLOAT_EQ(transform.scale.x, 10.0f);
    EXPECT_FLOAT_EQ(reg().get<kel::LifetimeComponent>(flash).time_left, 0.05f);
    const auto& light = reg().get<kel::PointLightComponent>(flash);
    EXPECT_FLOAT_EQ(light.range, 500.0f);
    EXPECT_FALSE(light.casts_shadows);
    const auto& billboard = reg().get<kel::BillboardRenderComponent>(flash);
    EXPECT_EQ(billboard.texture, kel::make_resource_handle("assets/textures/flash.png", kel::ResourceType::Texture));
    EXPECT_FALSE(billboard.upright);
    EXPECT_TRUE(billboard.material_flag_1);
}

TEST_F(WeaponsTest, GunModelFollowsTheCameraAndSwaysOnlyWhileWalking) {
    const glm::quat turn = glm::angleAxis(1.57079633f, glm::vec3(0, 0, 1));
    kel::Entity(&reg(), m_camera).set_rotation(turn);
    give(test_gun("gun", 5, 0.0f, 1.0f));
    auto& controller = reg().get<kel::CharacterController>(m_player);
    const auto& transform = reg().get<kel::TransformComponent>(player().gun_model);

    // At 16 the sway does not advance; at 17 it does.
    controller.horizontal_speed = 16.0f;  // standing still: no sway
    frame(0.1f);
    frame(0.1f);
    EXPECT_FLOAT_EQ(player().sway_time, 0.0f);
    EXPECT_NEAR(glm::distance(transform.position, glm::vec3(-18.0f, 12.0f, 16.0f)), 0.0f, 1e-3f);
    // The gun meshes point along -x; that axis is turned onto the view direction.
    const glm::vec3 barrel = transform.rotation * glm::vec3(-1, 0, 0);
    const glm::vec3 view_forward = turn * glm::vec3(0, 1, 0);
    // Turning the mesh's -x barrel must land on the camera's forward, which is +y rotated by the
    // turn.
    EXPECT_NEAR(glm::distance(barrel, view_forward), 0.0f, 1e-5f);

    controller.horizontal_speed = 17.0f;
    frame(0.1f);  // sway from the time before this frame's increment: still 0
    EXPECT_NEAR(glm::distance(transform.position, glm::vec3(-18.0f, 12.0f, 16.0f)), 0.0f, 1e-3f);
    frame(0.1f);  // sway = sin(0.5) along the camera's right axis (+y here)
    // The sway_time before this frame was 0.1, and sin(5 × 0.1) = sin(0.5) is added along the
    // camera's right.
    EXPECT_NEAR(transform.position.y, 12.0f + std::sin(0.5f), 1e-3f);
    EXPECT_NEAR(player().sway_time, 0.2f, 1e-6f);
}

TEST_F(WeaponsTest, SpreadOffsetsNeverPointBelowTheAxes) {
    // Only non-negative offsets are added, so a target on the -x side of the line
    // of fire is never hit while one on the +x side is.
    vorn::GunData gun = test_gun("gun", 5, 0.0f, 0.0f);
    gun.spread = 0.3f;
    gun.rays_per_shot = 40;
    gun.damage = 1;
    give(gun);
    // Both targets are 200 ahead and 10 above the eye, one on each side of the line of fire.
    const entt::entity left = add_enemy({-40, 200, 34});
    const entt::entity right = add_enemy({40, 200, 34});
    sync_collision();
    // A fixed seed makes the 40 rays' random offsets the same on every run.
    std::srand(7);
    m_input.set_mouse_button(0, true);
    frame(0.1f);
    EXPECT_EQ(health_of(left), 100);
    EXPECT_LT(health_of(right), 100);

    // A spread too small to give a whole offset shoots straight and does not
    // divide by zero.
    player().guns[0].spread = 0.0004f;
    player().guns[0].rays_per_shot = 1;
    // The 100 ahead is nearer than the y 200 targets, and its health falling by exactly 1 shows
    // that the single ray went straight.
    const entt::entity ahead = add_enemy({0, 100, 24});
    sync_collision();
    frame(0.1f);
    EXPECT_EQ(health_of(ahead), 99);
}

}  // namespace
