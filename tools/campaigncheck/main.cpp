// campaigncheck: plays the campaign's flow as a new player meets it, under a real
// window (Xvfb) with X events: the first level to its end, Next level with the
// mouse, Escape, Main menu, Play; then a next level whose source does not compile,
// Restart from the win screen that stays, and a broken source whose earlier
// compiled file loads. Prints where each click led and
// writes the window to PNGs in the folder given.
// Usage: campaigncheck [output folder]. Exit status: 0 when every step led where a
// player expects.
#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "game_driver.h"
#include "x_events.h"
#include "kel/ecs/components.h"
#include "kel/platform/input.h"
#include "kel/ui/ui_components.h"
#include "levels/campaign/campaign.h"
#include "levels/levels.h"

#include <X11/keysym.h>

namespace {

vorn_tools::GameDriver g_game("campaigncheck");
std::string g_capture;
bool g_all_well = true;

entt::registry& reg() { return g_game.registry(); }
GLFWwindow* window() { return g_game.engine().m_renderer.m_window; }

void capture(const std::string& name) {
    g_capture = name;
    g_game.frames(1);
}

void check(bool ok, const char* what) {
    std::printf("campaigncheck: %s: %s\n", what, ok ? "yes" : "NO");
    g_all_well = g_all_well && ok;
}

std::size_t alive(const char* name) {
    std::size_t count = 0;
    for (auto [entity, label] : reg().view<kel::NameComponent>().each()) {
        if (label.name == name && !reg().all_of<kel::DeathComponent>(entity)) ++count;
    }
    return count;
}

// Clicks a button as a player does: the pointer comes to rest on it, the mouse
// button goes down and comes up. False when no such button is shown.
bool click(const char* name) {
    for (auto [entity, ui, label] : reg().view<kel::UIComponent, kel::NameComponent>().each()) {
        if (label.name != name || !reg().all_of<kel::ClickableComponent>(entity)) continue;
        const glm::ivec2 size = g_game.engine().m_renderer.get_window_size();
        const glm::vec2 centre = (ui.top_left + ui.bottom_right) * 0.5f;
        const glm::ivec2 at(int((centre.x + 1.0f) * 0.5f * float(size.x)), int((1.0f - centre.y) * 0.5f * float(size.y)));
        vorn_tools::send_motion(window(), at);
        g_game.frames(2);
        vorn_tools::send_button(window(), at, true);
        g_game.frames(2);
        vorn_tools::send_button(window(), at, false);
        g_game.frames(3);  // the click fires, the map changes at the end of the frame
        return true;
    }
    std::printf("campaigncheck: no button %s on screen\n", name);
    return false;
}

vorn::Player* player() {
    const entt::entity body = g_game.player();
    return body == entt::null ? nullptr : &reg().get<vorn::Player>(body);
}

std::string current_map() { return g_game.engine().m_world.current_map_path(); }

// Walks into the level's end.
bool reach_level_end() {
    const kel::bsp_entity_t* end = g_game.find("info_level_end");
    if (end == nullptr || !g_game.stand(glm::vec2(end->origin), end->origin + glm::vec3(0.0f, 100.0f, 0.0f))) {
        return false;
    }
    g_game.frames(10);
    return alive("menu_you_win_image") == 1;
}

void first_level_next_level_main_menu_play() {
    const std::string first = current_map();
    std::printf("campaigncheck: playing %s\n", first.c_str());
    vorn::Player* p = player();
    if (p == nullptr) return check(false, "a level runs after Play");
    p->guns[0] = vorn::make_shotgun(g_game.engine().m_world);
    p->guns[0].ammo = 12;
    p->gun_count = 1;
    p->current_gun = 0;
    p->gun_changed = true;
    g_game.frames(5);
    check(reach_level_end(), "the first level's end shows the win screen");
    check(kel::Input::get_cursor_mode() == kel::CURSOR_NORMAL, "the cursor is free on the win screen");
    capture("win_first_level");

    click("menu_next_level_button");
    std::printf("campaigncheck: Next level led to %s\n", current_map().c_str());
    check(current_map() != first && player() != nullptr, "Next level plays the second level");
    check(player() != nullptr && player()->gun_count == 1, "the shotgun came along");
    capture("second_level");

    vorn_tools::tap_key(window(), XK_Escape);
    g_game.frames(3);
    check(alive("menu_to_main_menu_button_paused") == 1, "Escape shows the pause menu");
    capture("pause_on_second_level");
    click("menu_to_main_menu_button_paused");
    g_game.frames(3);
    check(alive("menu_start_game_button") == 1, "Main menu shows the main menu");
    std::printf("campaigncheck: the main menu stands over %s\n", current_map().c_str());
    capture("main_menu_over_second_level");

    click("menu_start_game_button");
    g_game.frames(5);
    std::printf("campaigncheck: Play led to %s\n", current_map().c_str());
    check(current_map() == first, "Play starts the first level");
    check(player() != nullptr && player()->gun_count == 0 && player()->armor == 0, "Play starts empty-handed");
    capture("play_after_main_menu");
}

// The first level again, from a folder of its own whose level end names a source
// that does not compile.
void broken_next_level() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "campaigncheck_levels";
    std::error_code error;
    fs::remove_all(dir, error);
    fs::create_directories(dir);
    fs::copy_file("assets/maps/start.bsp", dir / "level.bsp");
    fs::copy_file("assets/maps/start.wad", dir / "start.wad");
    std::ofstream(dir / "broken.map") << "{\n\"classname\" \"worldspawn\"\n( 0 0 0 ) ( not a plane\n";

    vorn::play_map(g_game.engine(), (dir / "level.bsp").string());
    g_game.frames(5);
    for (auto [entity, end] : reg().view<vorn::LevelEnd>().each()) {
        (void)entity;
        end.next_map = "broken.map";
    }
    check(reach_level_end(), "the copied level's end shows the win screen");
    click("menu_next_level_button");
    g_game.frames(3);
    check(current_map() == (dir / "level.bsp").string(), "the won level stays after the broken next level");
    check(kel::Input::get_cursor_mode() == kel::CURSOR_NORMAL, "the cursor is free again");
    check(alive("menu_notice_text") > 0, "the error is written on the screen");
    capture("broken_next_level");

    click("menu_reload_map_button");
    g_game.frames(5);
    check(current_map() == (dir / "level.bsp").string() && player() != nullptr &&
              kel::Input::get_cursor_mode() == kel::CURSOR_DISABLED,
          "Restart plays the won level again");
    capture("restart_after_broken_next_level");

    // A broken source beside an earlier compiled file: that file loads, with the error over it.
    fs::copy_file(dir / "level.bsp", dir / "next.bsp");
    fs::copy_file(dir / "broken.map", dir / "next.map");
    for (auto [entity, end] : reg().view<vorn::LevelEnd>().each()) {
        (void)entity;
        end.next_map = "next.map";
    }
    check(reach_level_end(), "the level's end shows the win screen again");
    click("menu_next_level_button");
    check(current_map() == (dir / "next.bsp").string() && player() != nullptr,
          "the earlier compiled next level plays");
    check(alive("menu_notice_text") > 0, "the compile error is written over it");
    capture("compile_error_over_next_level");
    fs::remove_all(dir, error);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "/tmp";
    g_game.engine().m_frame_observer = [&out](const char* step) {
        if (g_capture.empty() || std::string(step) != "renderer_tick") return;
        const std::string path = out + "/" + g_capture + ".png";
        if (vorn_tools::write_window_png(path, g_game.engine().m_renderer.get_window_size())) {
            std::printf("campaigncheck: wrote %s\n", path.c_str());
        }
        g_capture.clear();
    };
    if (!g_game.start()) return 1;
    first_level_next_level_main_menu_play();
    broken_next_level();
    std::printf("campaigncheck: %s\n", g_all_well ? "every step led where expected" : "some steps went wrong");
    return g_all_well ? 0 : 1;
}
