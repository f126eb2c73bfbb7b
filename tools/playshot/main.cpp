// playshot: starts the real game (engine, game functions, start-up map, main
// menu, then the level as the Play button starts it), carries the player to a
// few places of the first level and writes the window after each to a PNG.
// Usage: playshot <output folder>. Exit status: 0 written, 1 failure.
#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <stb_image_write.h>

#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/engine/engine.h"
#include "kel/resources/bsp_entity_t.h"
#include "levels/levels.h"

namespace {

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr float kPlayerHalfHeight = 28.0f;

struct Shot {
    const char* name;
    const char* classname;  // what to look at
    int type;               // its "Type", or -1 for any
    glm::vec2 offset;       // where the player stands, from it
    float turn_degrees;     // look this far left of it (keeps it clear of the gun in hand)
    int frames;             // frames run before the picture
};

const std::vector<Shot>& shots() {
    static const std::vector<Shot> list = {
        {"pickup_shotgun", "gun_pickup", 0, {0.0f, -100.0f}, 0.0f, 30},
        {"pickup_armour", "item_pickup", 2, {-80.0f, 0.0f}, 12.0f, 30},
        {"pickup_sniper", "gun_pickup", 1, {-100.0f, 0.0f}, 12.0f, 30},
        {"turret", "turret", -1, {160.0f, -120.0f}, 0.0f, 90},
        {"chaser", "enemy_chaser", -1, {-150.0f, 0.0f}, 0.0f, 20},
        {"boss_door", "door_boss_y", -1, {-8.0f, -180.0f}, 0.0f, 30},
        {"level_end", "info_level_end", -1, {0.0f, -120.0f}, 0.0f, 30},
        {"sealed_gate", "func_door", -1, {150.0f, 0.0f}, 0.0f, 20},
    };
    return list;
}

bool write_window_png(const std::string& path, glm::ivec2 size) {
    std::vector<unsigned char> pixels(std::size_t(size.x) * std::size_t(size.y) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return stbi_write_png(path.c_str(), size.x, size.y, 4, pixels.data() + std::size_t(size.y - 1) * size.x * 4,
                          -size.x * 4) != 0;
}

class Session {
public:
    explicit Session(std::string out_dir) : m_out_dir(std::move(out_dir)) {
        m_engine.m_frame_observer = [this](const char* step) {
            if (m_capture.empty() || std::string(step) != "renderer_tick") return;
            const std::string path = m_out_dir + "/" + m_capture + ".png";
            if (write_window_png(path, m_engine.m_renderer.get_window_size())) {
                std::printf("playshot: wrote %s\n", path.c_str());
            } else {
                std::fprintf(stderr, "playshot: could not write %s\n", path.c_str());
                m_failed = true;
            }
            m_capture.clear();
        };
    }

    bool start() {
        m_engine.start("assets/Game.ini");
        if (!m_engine.m_engine_has_started) return false;
        vorn::install_game(m_engine);
        m_engine.m_renderer.update_inverse_internal_size();
        m_engine.process_pending_map();
        frames(10);
        capture("main_menu");
        // What the Play button does.
        vorn::start_game(m_engine);
        m_engine.process_pending_map();
        frames(5);
        return player() != entt::null;
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) m_engine.tick_engine(kFrameTime);
    }

    void capture(const std::string& name) {
        m_capture = name;
        frames(1);
    }

    entt::entity player() {
        for (const entt::entity entity : registry().view<vorn::Player>()) return entity;
        return entt::null;
    }

    const kel::bsp_entity_t* find(const char* classname, int type) {
        for (const kel::bsp_entity_t& record : m_engine.m_world.m_map.m_entity_records) {
            if (record.classname != classname) continue;
            if (type >= 0 && record.get_property_or("Type", 0) != type) continue;
            return &record;
        }
        return nullptr;
    }

    std::optional<float> floor_below(glm::vec3 point) {
        const kel::Ray ray{point, glm::vec3(0.0f, 0.0f, -1.0f), 4096.0f};
        for (const kel::RayCollisionData& hit : m_engine.m_world.m_collision_world.send_ray(ray)) {
            const auto* collision = registry().try_get<kel::CollisionComponent>(hit.entity);
            if (collision != nullptr && collision->solid) return point.z - ray.length * hit.fraction;
        }
        return std::nullopt;
    }

    // Stands the player at the point, looking at the target (level, no pitch).
    bool stand(glm::vec2 at, glm::vec3 target, float turn_degrees = 0.0f) {
        const entt::entity body = player();
        const std::optional<float> floor = floor_below(glm::vec3(at, target.z + 8.0f));
        if (!floor) {
            std::fprintf(stderr, "playshot: no floor at (%g, %g)\n", at.x, at.y);
            return false;
        }
        kel::Entity(&registry(), body).set_position(glm::vec3(at, *floor + kPlayerHalfHeight + 1.0f));
        const glm::vec2 look = glm::vec2(target) - at;
        const glm::quat yaw = glm::angleAxis(std::atan2(look.y, look.x) - glm::half_pi<float>() + glm::radians(turn_degrees), glm::vec3(0, 0, 1));
        registry().get<kel::TransformComponent>(body).rotation = yaw;
        const entt::entity camera = registry().get<kel::CharacterController>(body).camera;
        registry().get<kel::TransformComponent>(camera).rotation = yaw;
        registry().get<kel::VelocityComponent>(body).velocity = glm::vec3(0.0f);
        return true;
    }

    bool run_shots() {
        // Walk over the shotgun first so it is in hand for the later pictures.
        bool armed = false;
        for (const Shot& shot : shots()) {
            const kel::bsp_entity_t* record = find(shot.classname, shot.type);
            if (record == nullptr) {
                std::fprintf(stderr, "playshot: the level has no %s\n", shot.classname);
                return false;
            }
            if (!armed && std::string(shot.classname) != "gun_pickup") {
                const kel::bsp_entity_t* shotgun = find("gun_pickup", 0);
                if (shotgun) stand(glm::vec2(shotgun->origin), shotgun->origin + glm::vec3(0, 100, 0));
                frames(20);
                armed = true;
            }
            registry().get<vorn::Player>(player()).health = 100;
            if (!stand(glm::vec2(record->origin) + shot.offset, record->origin, shot.turn_degrees)) return false;
            frames(shot.frames);
            capture(shot.name);
        }
        return collect_keys_and_win() && !m_failed;
    }

    // Both keys in the HUD in front of the boss door, then the door open, then the win menu.
    bool collect_keys_and_win() {
        const kel::bsp_entity_t* key = find("item_pickup", 4);
        const kel::bsp_entity_t* boss_key = find("item_pickup", 5);
        const kel::bsp_entity_t* door = find("door_boss_y", -1);
        const kel::bsp_entity_t* end = find("info_level_end", -1);
        if (!key || !boss_key || !door || !end) return false;
        registry().get<vorn::Player>(player()).health = 100;
        if (!stand(glm::vec2(key->origin), key->origin + glm::vec3(100, 0, 0))) return false;
        frames(10);
        if (!stand(glm::vec2(boss_key->origin), boss_key->origin + glm::vec3(100, 0, 0))) return false;
        frames(10);
        if (!stand(glm::vec2(door->origin) + glm::vec2(-8.0f, -180.0f), door->origin)) return false;
        frames(10);
        capture("hud_keys");
        if (!stand(glm::vec2(door->origin) + glm::vec2(-8.0f, -40.0f), door->origin)) return false;
        frames(60);
        capture("boss_door_open");
        if (!stand(glm::vec2(end->origin), end->origin + glm::vec3(0, 100, 0))) return false;
        frames(10);
        capture("win");
        return true;
    }

    entt::registry& registry() { return m_engine.m_world.m_registry; }

private:
    kel::Engine m_engine;
    std::string m_out_dir;
    std::string m_capture;
    bool m_failed = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: playshot <output folder>\n");
        return 1;
    }
    const std::string out_dir = std::filesystem::absolute(argv[1]).string();
    std::error_code error;
    std::filesystem::create_directories(out_dir, error);
    std::filesystem::current_path(VORN_GAME_DIR, error);
    if (error) {
        std::fprintf(stderr, "playshot: cannot enter %s\n", VORN_GAME_DIR);
        return 1;
    }
    static Session session(out_dir);
    if (!session.start()) {
        std::fprintf(stderr, "playshot: the level did not start\n");
        return 1;
    }
    return session.run_shots() ? 0 : 1;
}
