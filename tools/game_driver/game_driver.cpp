/*
 * Drives the real game for tools. start boots the engine, installs the game, runs ten frames on
 * the main menu and lets the caller act there. It then starts the level as Play does and runs five
 * more frames. After that, find picks entity records, floor_below casts a ray down the collision
 * world, and stand uses it to place the player. write_window_png captures the back buffer.
 */
#include "game_driver.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <stb_image_write.h>

#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "kel/ecs/entity_util.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "levels/levels.h"

namespace vorn_tools {

bool write_window_png(const std::string& path, glm::ivec2 size) {
    std::vector<unsigned char> pixels(std::size_t(size.x) * std::size_t(size.y) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL returns rows bottom first. Starting at the last row with a negative stride writes the
    // top row first: for 640x480 the start is 479*640*4 bytes in.
    return stbi_write_png(path.c_str(), size.x, size.y, 4, pixels.data() + std::size_t(size.y - 1) * size.x * 4,
                          -size.x * 4) != 0;
}

namespace {

constexpr float kPlayerHalfHeight = 28.0f;

}  // namespace

bool GameDriver::start(const std::function<void()>& on_main_menu) {
    m_engine.start("assets/Game.ini");
    if (!m_engine.m_engine_has_started) return false;
    vorn::install_game(m_engine);
    m_engine.m_renderer.update_inverse_internal_size();
    m_engine.process_pending_map();
    frames(10);
    if (on_main_menu) on_main_menu();
    // What the Play button does.
    vorn::start_game(m_engine);
    m_engine.process_pending_map();
    frames(5);
    // Success means a Player entity exists after the level's frames.
    return player() != entt::null;
}

void GameDriver::frames(int count) {
    for (int i = 0; i < count; ++i) m_engine.tick_engine(kFrameTime);
}

entt::entity GameDriver::player() {
    for (const entt::entity entity : registry().view<vorn::Player>()) return entity;
    return entt::null;
}

const kel::bsp_entity_t* GameDriver::find(const char* classname, int type) const {
    for (const kel::bsp_entity_t& record : m_engine.m_world.m_map.m_entity_records) {
        if (record.classname != classname) continue;
        // A type of -1 skips the check; a record without "Type" counts as 0.
        if (type >= 0 && record.get_property_or("Type", 0) != type) continue;
        return &record;
    }
    return nullptr;
}

std::optional<float> GameDriver::floor_below(glm::vec3 point) {
    const kel::Ray ray{point, glm::vec3(0.0f, 0.0f, -1.0f), 4096.0f};
    for (const kel::RayCollisionData& hit : m_engine.m_world.m_collision_world.send_ray(ray)) {
        const auto* collision = registry().try_get<kel::CollisionComponent>(hit.entity);
        // The first solid hit in send_ray's order wins, and hits without a solid collision
        // component are skipped. From z 108, a fraction of 0.025 of 4096 gives a floor at 5.6.
        if (collision != nullptr && collision->solid) return point.z - ray.length * hit.fraction;
    }
    return std::nullopt;
}

bool GameDriver::stand(glm::vec2 at, glm::vec3 target, float turn_degrees) {
    const entt::entity body = player();
    const std::optional<float> floor = floor_below(glm::vec3(at, target.z + 8.0f));
    if (!floor) {
        std::fprintf(stderr, "%s: no floor at (%g, %g)\n", m_tool_name, at.x, at.y);
        return false;
    }
    // The body's centre sits half its height above the floor plus one unit.
    kel::Entity(&registry(), body).set_position(glm::vec3(at, *floor + kPlayerHalfHeight + 1.0f));
    const glm::vec2 look = glm::vec2(target) - at;
    // atan2 gives the heading from +x, less a quarter turn. A target along +x gives a yaw of -90
    // degrees; turn_degrees adds turn about +z.
    const glm::quat yaw = glm::angleAxis(std::atan2(look.y, look.x) - glm::half_pi<float>() + glm::radians(turn_degrees),
                                         glm::vec3(0, 0, 1));
    registry().get<kel::TransformComponent>(body).rotation = yaw;
    const entt::entity camera = registry().get<kel::CharacterController>(body).camera;
    registry().get<kel::TransformComponent>(camera).rotation = yaw;
    // Zeroed so motion from before the move does not carry on.
    registry().get<kel::VelocityComponent>(body).velocity = glm::vec3(0.0f);
    return true;
}

}  // namespace vorn_tools
