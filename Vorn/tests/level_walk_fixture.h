#pragma once
// A shipped level played without a window: the real compiled map, the game's
// begin-play and spawners, game ticks and the collision step as the engine's frame
// runs them. Tests carry the player from one key point of a route to the next.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <glm/geometric.hpp>

#include "game_fixture.h"
#include "kel/collision/collision_world.h"
#include "kel/ecs/systems.h"
#include "kel/platform/input.h"
#include "kel/resources/bsp_entity_t.h"
#include "levels/levels.h"
#include "support/shown_text.h"

namespace vorn::test {

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr float kPlayerHalfHeight = 28.0f;  // the player's cylinder

class LevelWalkFixture : public GameFixture {
protected:
    // Starts the compiled map as a level, as Play does.
    void start_level(const std::string& compiled_map) {
        std::srand(7);
        engine().set_game_functions(level_begin_play, game_tick);
        ASSERT_TRUE(world().load_map(compiled_map));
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

    // The end of the frame: deferred destruction, then the map change a button asked for.
    void finish_frame() {
        kel::death_system(registry());
        engine().process_pending_map();
    }
    // As finish_frame, on a level that runs afterwards.
    void end_frame() {
        finish_frame();
        const auto players = registry().view<Player>();
        ASSERT_EQ(players.size(), 1u) << "no level is running";
        m_player = *players.begin();
    }

    // Touches the map's level end, as the player walking in does.
    void win_level() {
        stand_at(record("info_level_end").origin, 5);
        ASSERT_EQ(alive("menu_you_win_image"), 1u) << "touching the level end did not win";
    }

    // Runs the on_click of the one live button with this name.
    void click(const std::string& name) {
        const auto found = alive_named(name);
        ASSERT_EQ(found.size(), 1u) << name;
        registry().get<kel::ClickableComponent>(found.front()).on_click(engine());
    }

    // The message across the top of the screen, its lines joined by spaces.
    std::string notice() {
        std::string text;
        for (const std::string& line : kel::test::shown_text(registry(), "menu_notice_text")) {
            text += (text.empty() ? "" : " ") + line;
        }
        return text;
    }

    // A fresh gun of the type with the ammunition, taken in hand.
    void give(std::int32_t gun_type, std::int32_t ammo) {
        Player& p = player();
        p.guns[std::size_t(p.gun_count)] = gun_type == 0 ? make_shotgun(world()) : make_sniper(world());
        p.guns[std::size_t(p.gun_count)].ammo = ammo;
        p.current_gun = p.gun_count++;
    }

    entt::entity m_player = entt::null;
};

}  // namespace vorn::test
