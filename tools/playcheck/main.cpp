// playcheck: plays the first level under a real window (Xvfb) with X events sent
// to it, and prints what a player would notice: a shot through an open doorway
// kills a chaser beyond it, a turret's shots are heard from its side, and quick
// taps of Escape and F4 are seen. Pictures go to the folder given.
// Usage: playcheck [output folder]. Exit status: 0 when the doorway shot hit.
#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "game_driver.h"
#include "x_events.h"
#include "kel/ecs/components.h"
#include "kel/ecs/entity_util.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/ui/ui_components.h"
#include "levels/levels.h"

#include <X11/keysym.h>

namespace {
vorn_tools::GameDriver g_game("playcheck");
std::string g_capture;

GLFWwindow* window() { return g_game.engine().m_renderer.m_window; }
// The left button in the middle of the 1280 x 720 window.
void send_button(bool press) { vorn_tools::send_button(window(), {640, 360}, press); }
void tap_key(unsigned long keysym) { vorn_tools::tap_key(window(), keysym); }

void capture(const std::string& name) { g_capture = name; g_game.frames(1); }

entt::registry& reg() { return g_game.registry(); }
vorn::Player& player() { return reg().get<vorn::Player>(g_game.player()); }

void aim_at(const glm::vec3& target) {
    const entt::entity body = g_game.player();
    const glm::vec3 eye = reg().get<kel::TransformComponent>(reg().get<kel::CharacterController>(body).camera).position;
    const glm::vec2 look = glm::vec2(target) - glm::vec2(eye);
    const glm::quat yaw = glm::angleAxis(std::atan2(look.y, look.x) - glm::half_pi<float>(), glm::vec3(0, 0, 1));
    reg().get<kel::TransformComponent>(body).rotation = yaw;
    reg().get<kel::TransformComponent>(reg().get<kel::CharacterController>(body).camera).rotation = yaw;
}

bool shoot_through_doorway() {
    const kel::bsp_entity_t* door = g_game.find("door_default_x");
    if (!door) return false;
    const glm::vec3 d = door->origin + glm::vec3(8, 0, 0);
    player().health = 100;
    player().guns[0] = vorn::make_sniper(g_game.engine().m_world);
    player().gun_count = 1;
    player().current_gun = 0;
    player().gun_changed = true;
    // Try both sides of the door: the player inside the trigger on one side, a chaser beyond on the other.
    for (float side : {-1.0f, 1.0f}) {
        const glm::vec2 stand_at = glm::vec2(d) + glm::vec2(side * 50.0f, 0.0f);
        const glm::vec2 chaser_at = glm::vec2(d) - glm::vec2(side * 220.0f, 0.0f);
        const auto floor = g_game.floor_below(glm::vec3(chaser_at, d.z + 8.0f));
        if (!floor) continue;
        if (!g_game.stand(stand_at, glm::vec3(chaser_at, d.z))) continue;
        std::vector<entt::entity> before_spawn;
        for (auto e : reg().view<vorn::ChaseEnemyComponent>()) before_spawn.push_back(e);
        vorn::spawn_chaser(g_game.engine().m_world, glm::vec3(chaser_at, *floor + 31.0f), false, false, 0);
        entt::entity chaser = entt::null;
        for (auto e : reg().view<vorn::ChaseEnemyComponent>()) {
            if (std::find(before_spawn.begin(), before_spawn.end(), e) == before_spawn.end()) chaser = e;
        }
        g_game.frames(70);  // door opens, gun ready, chaser walks
        capture("doorway_open");
        // A chaser beyond the trigger walks towards the player instead of throwing at the trigger.
        const glm::vec3 start = reg().get<kel::TransformComponent>(chaser).position;
        std::printf("playcheck: chaser spawned %.0f units beyond the door, now %.0f (state %d)\n",
                    std::abs(chaser_at.x - d.x), std::abs(start.x - d.x),
                    int(reg().get<vorn::ChaseEnemyComponent>(chaser).state));
        // Step back out of the trigger while the door is still open, then shoot.
        const glm::vec2 outside = glm::vec2(d) + glm::vec2(side * 110.0f, 0.0f);
        g_game.stand(outside, start);
        g_game.frames(1);
        const glm::vec3 target = reg().get<kel::TransformComponent>(chaser).position;
        aim_at(target);

        const int before = reg().get<vorn::enemyHealth>(chaser).health;
        // The click is polled at the end of the first frame and fires in the second.
        send_button(true);
        g_game.frames(1);
        send_button(false);
        g_game.frames(1);
        const bool alive = reg().valid(chaser);
        std::printf("playcheck: shot from outside the trigger at a chaser %.0f units away: health %d -> %s\n",
                    glm::length(glm::vec2(target) - outside), before,
                    alive ? std::to_string(reg().get<vorn::enemyHealth>(chaser).health).c_str() : "dead, removed");
        capture("doorway_after_shot");
        return !alive || reg().get<vorn::enemyHealth>(chaser).health < before;
    }
    return false;
}

void turret_sound() {
    const kel::bsp_entity_t* turret = g_game.find("turret");
    if (!turret) return;
    for (float turn : {90.0f, -90.0f}) {
        player().health = 100;
        const glm::vec2 at = glm::vec2(turret->origin) + glm::vec2(0.0f, -300.0f);
        if (!g_game.stand(at, turret->origin, turn)) {
            std::printf("playcheck: no floor near the turret\n");
            return;
        }
        auto& audio = g_game.engine().m_audio_manager;
        std::int32_t last_seen = -1;
        for (const auto& [id, ch] : audio.channels()) last_seen = std::max(last_seen, id);
        bool heard = false;
        for (int i = 0; i < 120 && !heard; ++i) {
            g_game.frames(1);
            for (const auto& [id, ch] : audio.channels()) {
                if (id <= last_seen) continue;
                kel::audio::Mode mode = 0;
                ch.get_mode(&mode);
                glm::vec3 pos(0.0f);
                ch.get_3d_attributes(&pos, nullptr);
                float gain = 0, pan = 0;
                ch.get_audibility(&gain, &pan);
                if ((mode & kel::audio::MODE_3D) && glm::length(glm::vec2(pos) - glm::vec2(turret->origin)) < 20.0f) {
                    std::printf("playcheck: turret shot (look %g deg left of it): at (%.0f %.0f %.0f), gain %.3f, pan %.2f\n",
                                turn, pos.x, pos.y, pos.z, gain, pan);
                    heard = true;
                }
            }
            last_seen = -1;
            for (const auto& [id, ch] : audio.channels()) last_seen = std::max(last_seen, id);
        }
        if (!heard) std::printf("playcheck: no turret shot heard (look %g)\n", turn);
    }
}

void taps() {
    auto& engine = g_game.engine();
    player().health = 100;
    // A tap lands in the event poll at the end of a frame and is read by the next.
    tap_key(XK_Escape);
    g_game.frames(2);
    const bool paused = engine.m_game_paused && !reg().view<kel::PauseMenu>().empty();
    capture("escape_tap_paused");
    tap_key(XK_Escape);
    g_game.frames(2);
    const bool resumed = !engine.m_game_paused;
    tap_key(XK_F4);
    g_game.frames(3);
    const bool fps_shown = engine.m_debug_menu.m_show_fps;
    capture("f4_tap_fps");
    tap_key(XK_F4);
    g_game.frames(3);
    const bool fps_hidden = !engine.m_debug_menu.m_show_fps;
    std::printf("playcheck: Escape tap paused %d, second tap resumed %d; F4 tap shows %d, hides %d\n", paused, resumed,
                fps_shown, fps_hidden);
}
}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "/tmp";
    g_game.engine().m_frame_observer = [&out](const char* step) {
        if (g_capture.empty() || std::string(step) != "renderer_tick") return;
        vorn_tools::write_window_png(out + "/" + g_capture + ".png", g_game.engine().m_renderer.get_window_size());
        g_capture.clear();
    };
    if (!g_game.start()) return 1;
    const bool hit = shoot_through_doorway();
    turret_sound();
    taps();
    std::printf("playcheck: shot through the doorway %s\n", hit ? "hit" : "missed");
    return hit ? 0 : 1;
}
