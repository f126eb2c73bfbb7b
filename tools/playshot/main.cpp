// playshot: starts the real game (engine, game functions, start-up map, main
// menu and its settings screen, then the level as the Play button starts it),
// carries the player to a few places of the first level, then through the win
// screens' Next level buttons to places of the second and third levels, and
// writes the window after each to a PNG.
// Usage: playshot <output folder>. Exit status: 0 written, 1 failure.
#include <epoxy/gl.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game_driver.h"
#include "kel/ecs/components.h"
#include "kel/ui/ui_components.h"
#include "levels/levels.h"

namespace {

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

class Session {
public:
    explicit Session(std::string out_dir) : m_out_dir(std::move(out_dir)) {
        m_game.engine().m_frame_observer = [this](const char* step) {
            if (m_capture.empty() || std::string(step) != "renderer_tick") return;
            const std::string path = m_out_dir + "/" + m_capture + ".png";
            if (vorn_tools::write_window_png(path, m_game.engine().m_renderer.get_window_size())) {
                std::printf("playshot: wrote %s\n", path.c_str());
            } else {
                std::fprintf(stderr, "playshot: could not write %s\n", path.c_str());
                m_failed = true;
            }
            m_capture.clear();
        };
    }

    bool start() {
        return m_game.start([this] {
            capture("main_menu");
            click("menu_settings_button");
            capture("settings");
            click("menu_settings_back_button");
        });
    }

    // Runs the button's action as a click does, then lets the frame end (map changes happen there).
    bool click(const std::string& name) {
        for (auto [entity, button, label] : m_game.registry().view<kel::ClickableComponent, kel::NameComponent>().each()) {
            (void)entity;
            if (label.name != name || m_game.registry().any_of<kel::DeathComponent>(entity)) continue;
            const auto action = button.on_click;
            action(m_game.engine());
            frames(2);
            return true;
        }
        std::fprintf(stderr, "playshot: no button %s\n", name.c_str());
        m_failed = true;
        return false;
    }

    void frames(int count) { m_game.frames(count); }

    void capture(const std::string& name) {
        m_capture = name;
        frames(1);
    }

    bool run_shots() {
        // Walk over the shotgun first so it is in hand for the later pictures.
        bool armed = false;
        for (const Shot& shot : shots()) {
            const kel::bsp_entity_t* record = m_game.find(shot.classname, shot.type);
            if (record == nullptr) {
                std::fprintf(stderr, "playshot: the level has no %s\n", shot.classname);
                return false;
            }
            if (!armed && std::string(shot.classname) != "gun_pickup") {
                const kel::bsp_entity_t* shotgun = m_game.find("gun_pickup", 0);
                if (shotgun) m_game.stand(glm::vec2(shotgun->origin), shotgun->origin + glm::vec3(0, 100, 0));
                frames(20);
                armed = true;
            }
            player().health = 100;
            if (!m_game.stand(glm::vec2(record->origin) + shot.offset, record->origin, shot.turn_degrees)) return false;
            frames(shot.frames);
            capture(shot.name);
        }
        return collect_keys_and_win() && next_levels() && !m_failed;
    }

    // The win screen's Next level into the second level, then into the third, a look
    // round each, and the campaign's end.
    bool next_levels() {
        struct View {
            const char* name;
            glm::vec2 at;
            glm::vec3 target;
        };
        const std::vector<std::vector<View>> levels = {
            {{"yard", {192.0f, 420.0f}, {40.0f, 1000.0f, 40.0f}}, {"yard_exit", {960.0f, 720.0f}, {1384.0f, 800.0f, 40.0f}}},
            {{"depot_hall", {256.0f, 1100.0f}, {200.0f, 1500.0f, 40.0f}},
             {"depot_boss_room", {256.0f, 2000.0f}, {256.0f, 2500.0f, 60.0f}}},
        };
        for (const std::vector<View>& views : levels) {
            if (!click("menu_next_level_button")) return false;
            frames(30);
            for (const View& view : views) {
                player().health = 100;
                if (!m_game.stand(view.at, view.target)) return false;
                frames(30);
                capture(view.name);
            }
            const kel::bsp_entity_t* end = m_game.find("info_level_end");
            if (end == nullptr || !m_game.stand(glm::vec2(end->origin), end->origin + glm::vec3(0, 100, 0))) return false;
            frames(10);
        }
        capture("campaign_complete");
        return true;
    }

    // Both keys in the HUD in front of the boss door, then the door open, then the win menu.
    bool collect_keys_and_win() {
        const kel::bsp_entity_t* key = m_game.find("item_pickup", 4);
        const kel::bsp_entity_t* boss_key = m_game.find("item_pickup", 5);
        const kel::bsp_entity_t* door = m_game.find("door_boss_y");
        const kel::bsp_entity_t* end = m_game.find("info_level_end");
        if (!key || !boss_key || !door || !end) return false;
        player().health = 100;
        if (!m_game.stand(glm::vec2(key->origin), key->origin + glm::vec3(100, 0, 0))) return false;
        frames(10);
        if (!m_game.stand(glm::vec2(boss_key->origin), boss_key->origin + glm::vec3(100, 0, 0))) return false;
        frames(10);
        if (!m_game.stand(glm::vec2(door->origin) + glm::vec2(-8.0f, -180.0f), door->origin)) return false;
        frames(10);
        capture("hud_keys");
        if (!m_game.stand(glm::vec2(door->origin) + glm::vec2(-8.0f, -40.0f), door->origin)) return false;
        frames(60);
        capture("boss_door_open");
        if (!m_game.stand(glm::vec2(end->origin), end->origin + glm::vec3(0, 100, 0))) return false;
        frames(10);
        capture("win");
        return true;
    }

private:
    vorn::Player& player() { return m_game.registry().get<vorn::Player>(m_game.player()); }

    vorn_tools::GameDriver m_game{"playshot"};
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
