/*
 * Drives the door system through the GameTestWorld fixture. Doors come from spawn_default_door and
 * spawn_boss_doors, and each frame fakes last frame's collision result with touch() before calling
 * door_system with a fixed step. Tests check placement, locking and key use, collision, the shown
 * texture, and which sound a door was asked to start. The last test replaces touch() with the
 * world's own tick, so contact comes from real trigger overlap.
 */
#include <gtest/gtest.h>

#include <string>

#include <glm/gtc/quaternion.hpp>

#include "game_test_world.h"
#include "levels/levels.h"

namespace {

// With this step, 60 frames are 3 seconds. After that time the tests expect a default panel 79
// units up its 80-unit open offset.
constexpr float kDt = 0.05f;

class DoorTest : public vorn::test::GameTestWorld {
protected:
    // One frame: the collision step of the previous frame (the player touching the
    // trigger or not), then the door system.
    void frame(entt::entity trigger, bool inside) {
        // Registering the touch before door_system mirrors the engine order, where the collision
        // step of the previous frame feeds this frame's door logic.
        if (inside) touch(trigger, m_hero);
        vorn::door_system(registry(), m_world, kDt);
    }
    void frames(entt::entity trigger, bool inside, int count) {
        for (int i = 0; i < count; ++i) frame(trigger, inside);
    }

    // The sound the door's player was asked to start since the last call ("" if none).
    std::string started_sound(entt::entity door) {
        // Reads the play request and clears it, so each call reports only requests made since the
        // previous call. It matches the sound handle against the two door sounds, and any other
        // sound returns "other" so it cannot pass as silence.
        kel::AudioPlayerComponent& audio = registry().get<kel::AudioPlayerComponent>(door);
        if (!audio.play) return "";
        audio.play = false;  // as the audio player system would
        for (const char* name : {"door_open", "door_close"}) {
            const std::string path = std::string("assets/sounds/") + name + ".mp3";
            if (audio.sound == handle_of(path, kel::ResourceType::Audio)) return name;
        }
        return "other";
    }

    glm::vec3 position(entt::entity e) { return registry().get<kel::TransformComponent>(e).position; }
    vorn::Door& door(entt::entity e) { return registry().get<vorn::Door>(e); }
    kel::ResourceHandle shown_texture(entt::entity e) { return registry().get<kel::MeshRenderComponent>(e).texture; }

    // Spawned far below the doors made near the origin, so the hero touches a trigger only through
    // touch() until a test moves it.
    entt::entity m_hero = add_player(glm::vec3(0.0f, 0.0f, -500.0f));
};

// Allows 0.01 per axis, because the sliding positions come from summed float steps.
void expect_near(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 0.01f);
    EXPECT_NEAR(actual.y, expected.y, 0.01f);
    EXPECT_NEAR(actual.z, expected.z, 0.01f);
}

TEST_F(DoorTest, DefaultDoorSpawnsPanelAndTrigger) {
    // Judging by the checks, the third argument turns the door a quarter turn about z and the
    // fourth locks it. Here (100, 200, 0) becomes (108, 200, 40), so the offset is (8, 0, 40). The
    // locked call at the origin gives (0, 8, 40), the offset for the unturned door.
    vorn::spawn_default_door(m_world, glm::vec3(100.0f, 200.0f, 0.0f), true, false);
    ASSERT_EQ(named("door").size(), 1u);
    ASSERT_EQ(named("door_trigger").size(), 1u);
    const entt::entity panel = named("door")[0];
    const entt::entity trigger = named("door_trigger")[0];
    // A quarter turn about z; a dot product near 1 means the stored rotation is the same one.
    const glm::quat quarter(glm::vec3(0.0f, 0.0f, 1.57079632679f));
    for (const entt::entity e : {panel, trigger}) {
        const auto& transform = registry().get<kel::TransformComponent>(e);
        EXPECT_EQ(transform.position, glm::vec3(108.0f, 200.0f, 40.0f));
        EXPECT_NEAR(glm::dot(transform.rotation, quarter), 1.0f, 1e-5f);
    }
    EXPECT_EQ(registry().get<kel::TransformComponent>(panel).scale, glm::vec3(1.0f, 0.99f, 1.0f));

    const auto& trigger_collision = registry().get<kel::CollisionComponent>(trigger);
    EXPECT_EQ(trigger_collision.movable, kel::CollisionMotion::Fixed);
    EXPECT_FALSE(trigger_collision.solid);
    const auto* trigger_box = static_cast<const btBoxShape*>(trigger_collision.collision_object->getCollisionShape());
    // The trigger reaches 64 units from its centre along y, and the panel only 8, so the player is
    // detected well before reaching the panel.
    EXPECT_NEAR(trigger_box->getHalfExtentsWithMargin().y(), 64.0f, 1e-3f);
    const auto* panel_box =
        static_cast<const btBoxShape*>(registry().get<kel::CollisionComponent>(panel).collision_object->getCollisionShape());
    EXPECT_NEAR(panel_box->getHalfExtentsWithMargin().y(), 8.0f, 1e-3f);

    const vorn::Door& d = door(panel);
    EXPECT_EQ(d.trigger, trigger);
    EXPECT_FALSE(d.locked);
    EXPECT_FALSE(d.boss);
    EXPECT_EQ(d.open_offset, glm::vec3(0.0f, 0.0f, 80.0f));
    EXPECT_EQ(d.linked_door, entt::null);
    const kel::ResourceHandle unlocked =
        handle_of("assets/textures/texture_door_default_unlocked.png", kel::ResourceType::Texture);
    EXPECT_EQ(d.unlocked_texture, unlocked);
    EXPECT_EQ(shown_texture(panel), unlocked);
    // Only the texture the door shows is loaded; an unlocked door never asks for its locked
    // picture.
    EXPECT_FALSE(was_loaded("assets/textures/texture_door_default_locked.png"));
    EXPECT_TRUE(was_loaded("assets/meshes/mesh_door.obj"));
    EXPECT_FLOAT_EQ(registry().get<kel::AudioPlayerComponent>(panel).volume, 1.0f);

    vorn::spawn_default_door(m_world, glm::vec3(0.0f), false, true);
    const entt::entity locked_panel = named("door")[1];
    EXPECT_EQ(position(locked_panel), glm::vec3(0.0f, 8.0f, 40.0f));
    EXPECT_EQ(shown_texture(locked_panel),
              handle_of("assets/textures/texture_door_default_locked.png", kel::ResourceType::Texture));
}

TEST_F(DoorTest, LockedDoorTakesAKeyThenOpensAndClosesWithThePlayer) {
    vorn::spawn_default_door(m_world, glm::vec3(0.0f), false, true);
    const entt::entity panel = named("door")[0];
    const entt::entity trigger = named("door_trigger")[0];
    const glm::vec3 closed(0.0f, 8.0f, 40.0f);
    vorn::Player& p = player(m_hero);
    p.boss_keys = 1;

    // One frame outside first, so the following frames count as entering the trigger.
    frame(trigger, false);
    frames(trigger, true, 5);
    EXPECT_TRUE(door(panel).locked) << "a boss key does not fit";
    EXPECT_TRUE(registry().get<kel::CollisionComponent>(panel).solid);
    EXPECT_EQ(position(panel), closed);
    EXPECT_EQ(started_sound(panel), "");
    // A refused key plays no unlock sound and creates no unlock audio entity.
    EXPECT_TRUE(named("door_unlock_audio_player").empty());

    p.default_keys = 1;
    frame(trigger, true);
    EXPECT_EQ(p.default_keys, 0);
    EXPECT_EQ(p.boss_keys, 1);
    EXPECT_FALSE(door(panel).locked);
    EXPECT_FALSE(registry().get<kel::CollisionComponent>(panel).solid) << "an unlocked door never blocks";
    EXPECT_EQ(shown_texture(panel), door(panel).unlocked_texture);
    ASSERT_EQ(named("door_unlock_audio_player").size(), 1u);
    EXPECT_EQ(registry().get<kel::AudioPlayerComponent>(named("door_unlock_audio_player")[0]).sound,
              handle_of("assets/sounds/door_unlock.mp3", kel::ResourceType::Audio));
    EXPECT_EQ(started_sound(panel), "door_open");
    EXPECT_GT(position(panel).z, closed.z);

    // Staying inside for 60 more frames must neither repeat the open sound nor add a second unlock
    // player.
    frames(trigger, true, 60);
    expect_near(position(panel), closed + glm::vec3(0.0f, 0.0f, 79.0f));
    EXPECT_EQ(started_sound(panel), "") << "the open sound plays once per visit";
    EXPECT_EQ(named("door_unlock_audio_player").size(), 1u);

    // Leaving the trigger starts the close sound on the first frame outside. Re-entering later
    // starts the open sound again.
    frame(trigger, false);
    EXPECT_EQ(started_sound(panel), "door_close");
    frames(trigger, false, 60);
    expect_near(position(panel), closed);
    EXPECT_EQ(started_sound(panel), "");

    frame(trigger, true);
    EXPECT_EQ(started_sound(panel), "door_open");
}

TEST_F(DoorTest, OneBossKeyOpensBothLeaves) {
    vorn::spawn_boss_doors(m_world, glm::vec3(0.0f), false);
    ASSERT_EQ(named("door_boss_left").size(), 1u);
    ASSERT_EQ(named("door_boss_right").size(), 1u);
    const entt::entity left = named("door_boss_left")[0];
    const entt::entity right = named("door_boss_right")[0];
    const entt::entity trigger = named("door_trigger_boss")[0];
    // The leaves sit 56 units on either side of the spawn point along y. The right leaf is
    // mirrored by a y scale of -1, and its linked_door points at the left leaf.
    EXPECT_EQ(position(left), glm::vec3(8.0f, -56.0f, 40.0f));
    EXPECT_EQ(position(right), glm::vec3(8.0f, 56.0f, 40.0f));
    EXPECT_EQ(registry().get<kel::TransformComponent>(right).scale, glm::vec3(0.99f, -1.0f, 1.0f));
    EXPECT_EQ(door(right).linked_door, left);
    const kel::ResourceHandle locked =
        handle_of("assets/textures/texture_door_boss_locked.png", kel::ResourceType::Texture);
    EXPECT_EQ(shown_texture(left), locked);

    vorn::Player& p = player(m_hero);
    p.default_keys = 3;
    frame(trigger, false);
    frames(trigger, true, 3);
    EXPECT_TRUE(door(left).locked) << "default keys do not open boss doors";
    EXPECT_EQ(p.default_keys, 3);

    p.boss_keys = 1;
    // Spending the single boss key unlocks both leaves, and both start the open sound in the same
    // frame.
    frame(trigger, true);
    EXPECT_EQ(p.boss_keys, 0);
    EXPECT_FALSE(door(left).locked);
    EXPECT_FALSE(door(right).locked);
    EXPECT_EQ(started_sound(left), "door_open");
    EXPECT_EQ(started_sound(right), "door_open");
    frames(trigger, true, 60);
    // After 61 frames each leaf has slid 111 units outward along y, and z is expected to drop from
    // 40 to 39.
    expect_near(position(left), glm::vec3(8.0f, -56.0f - 111.0f, 39.0f));
    expect_near(position(right), glm::vec3(8.0f, 56.0f + 111.0f, 39.0f));
    EXPECT_EQ(shown_texture(left), door(left).unlocked_texture);
    EXPECT_EQ(shown_texture(right), locked) << "only the leaf with the trigger changes its look";

    frames(trigger, false, 60);
    expect_near(position(left), glm::vec3(8.0f, -56.0f, 40.0f));
    expect_near(position(right), glm::vec3(8.0f, 56.0f, 40.0f));
}

// With the y flag set the leaves stand along x at -64 and 48 and open 111 units outward along x.
TEST_F(DoorTest, BossDoorsAlongYStandSideBySideAlongX) {
    vorn::spawn_boss_doors(m_world, glm::vec3(0.0f), true);
    const entt::entity left = named("door_boss_left")[0];
    const entt::entity right = named("door_boss_right")[0];
    EXPECT_EQ(position(left), glm::vec3(-64.0f, 0.0f, 40.0f));
    EXPECT_EQ(position(right), glm::vec3(48.0f, 0.0f, 40.0f));
    EXPECT_EQ(door(left).open_offset, glm::vec3(-111.0f, 0.0f, 0.0f));
    EXPECT_EQ(door(right).open_offset, glm::vec3(111.0f, 0.0f, 0.0f));
}

TEST_F(DoorTest, StandingInTheTriggerOpensTheDoorThroughTheCollisionStep) {
    vorn::spawn_default_door(m_world, glm::vec3(0.0f), false, false);
    const entt::entity panel = named("door")[0];
    // Inside the trigger volume, clear of the panel.
    registry().get<kel::TransformComponent>(m_hero).position = glm::vec3(0.0f, 48.0f, 40.0f);
    for (int i = 0; i < 60; ++i) {
        vorn::door_system(registry(), m_world, kDt);
        m_world.tick(kDt);
    }
    // The panel ends at z 119, which is its closed height 40 plus 79, as in the touch-driven
    // tests.
    expect_near(position(panel), glm::vec3(0.0f, 8.0f, 119.0f));

    // At y = 300 the hero is outside the trigger, so real overlap ends and the door must slide
    // shut.
    registry().get<kel::TransformComponent>(m_hero).position = glm::vec3(0.0f, 300.0f, 40.0f);
    for (int i = 0; i < 60; ++i) {
        vorn::door_system(registry(), m_world, kDt);
        m_world.tick(kDt);
    }
    expect_near(position(panel), glm::vec3(0.0f, 8.0f, 40.0f));
}

}  // namespace
