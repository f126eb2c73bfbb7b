// The game's screens: main menu (and its question before a new campaign), credits, pause,
// game over and win.
#include <functional>
#include <string>
#include <unordered_set>

#include <glm/vec2.hpp>

#include "kel/core/log.h"
#include "kel/engine/engine.h"
#include "kel/platform/input.h"
#include "kel/ui/ui_components.h"
#include "kel/ui/ui_text.h"
#include "kel/ui/ui_utils.h"
#include "kel/world/world.h"
#include "levels/campaign/campaign.h"
#include "levels/levels.h"
#include "saves/campaign_progress.h"
#include "saves/quick_save.h"
#include "settings/settings_menu.h"

namespace vorn {
namespace {

using Action = std::function<void(kel::Engine&)>;

// UI units from the screen centre; a negative x puts the column left of centre.
constexpr int kButtonColumn = -512;
// A button beside one of the column stands here, right of it.
constexpr int kBesideColumn = -240;

// Menu buttons share one column left of the centre; only their height differs.
kel::Entity add_button(kel::World& world, const std::string& name, const std::string& normal,
                       const std::string& hover, const std::string& clicked, int y, std::int32_t index,
                       Action action, int x = kButtonColumn) {
    glm::vec2 top_left;
    glm::vec2 bottom_right;
    // Every menu button gets the same size, {256, -44}, passed with the same negative-height
    // convention as the other ui_rect calls here. Only the offset moves a button, and y is its
    // position in UI units from the centre.
    kel::ui_rect({256, -44}, {x, y}, {1.0f, 1.0f}, kel::UI_ANCHOR_CENTRE, top_left, bottom_right);
    // An index of -1 is what the screens pass for greyed buttons that stay out of the keyboard and
    // gamepad order. The action is still attached to them.
    return kel::create_button(world, name, top_left, bottom_right, normal, hover, clicked, std::move(action), index);
}

void add_image(kel::World& world, const std::string& name, const std::string& texture, glm::ivec2 offset,
               glm::ivec2 size, std::int32_t layer) {
    glm::vec2 top_left;
    glm::vec2 bottom_right;
    kel::ui_rect(size, offset, {1.0f, 1.0f}, kel::UI_ANCHOR_CENTRE, top_left, bottom_right);
    kel::create_image(world, name, top_left, bottom_right, texture, layer);
}

void add_darkening(kel::World& world) {
    // Layer 1 puts the darkening behind the layer-0 title and images, since lower layers draw in
    // front (text uses -2).
    add_image(world, "menu_darking_image", "ui/image_background", {0, 0}, {0, 0}, 1);
}

void open_credits(kel::Engine& engine) {
    // Clearing first removes the calling screen's buttons; otherwise they would stay on screen
    // beside the credits.
    kel::clear_ui(engine);
    create_credits_menu(engine.m_world);
}

// Only raises the engine's close flag; nothing is torn down here.
void exit_game(kel::Engine& engine) { engine.m_should_close = true; }

void add_title(kel::World& world) {
    add_image(world, "menu_title_image", "ui/qelun_logo", {-512, 330}, {1024, -256}, 0);
}

// A line of the game's font starting at the menus' column, its top `y` UI units above the centre.
void add_line(kel::World& world, const std::string& name, const std::string& text, int y, std::int32_t scale) {
    kel::TextBox box;
    box.scale = scale;
    // One spare glyph cell beyond the text. For example, "Start a new campaign?" has 21
    // characters, so at scale 3 the box is (21 + 1) * 3 = 66 glyph cells wide.
    box.width = std::int32_t(text.size() + 1) * kel::kGlyphCellWidth * scale;
    box.layer = -2;
    glm::vec2 top_left;
    glm::vec2 unused;
    // Only the top-left corner is used: create_text lays out the lines from there, so the height
    // of -1 and the bottom-right corner do not matter.
    kel::ui_rect({box.width, -1}, {-512, y}, {1.0f, 1.0f}, kel::UI_ANCHOR_CENTRE, top_left, unused);
    kel::create_text(world, name, top_left, text, box);
}

void back_to_main_menu_screen(kel::Engine& engine) {
    kel::clear_ui(engine);
    create_main_menu(engine.m_world);
}

// Play over a campaign in progress asks first: a new campaign replaces what Continue would start.
void play_new_campaign(kel::Engine& engine) {
    // With nothing to lose, Play starts at once and no question screen is built.
    if (!new_campaign_loses_progress(engine)) {
        start_game(engine);
        return;
    }
    kel::clear_ui(engine);
    create_new_campaign_question(engine.m_world);
}

// Marks the UI entities that `build` creates as a screen over the HUD.
template <typename Build>
void build_over_hud(kel::World& world, Build build) {
    entt::registry& registry = world.m_registry;
    // Snapshot of the UI entities that exist before building, so only entities created by `build`
    // are tagged afterwards. Entities already present are never tagged, even if `build` touches
    // them.
    std::unordered_set<entt::entity> existing;
    for (const entt::entity entity : registry.view<kel::UIComponent>()) existing.insert(entity);
    build();
    for (const entt::entity entity : registry.view<kel::UIComponent>()) {
        // emplace_or_replace makes the tag idempotent for any entity that already has it.
        if (!existing.count(entity)) registry.emplace_or_replace<OverHudScreen>(entity);
    }
}

}  // namespace

void create_main_menu(kel::World& world) {
    kel::log(kel::LOG_INFO, "Creating main menu");
    add_darkening(world);
    add_title(world);
    // Keyboard and gamepad indices go down the column; a greyed Continue takes none.
    const bool can_continue = continue_point().has_value();
    // With Continue available the indices run Continue 0, Play 1, Settings 2, Credits 3, Exit 4.
    // Without it, Play starts at 0 and Exit ends at 3.
    std::int32_t index = 0;
    if (can_continue) {
        add_button(world, "menu_continue_button", "ui/button_continue_n", "ui/button_continue_h",
                   "ui/button_continue_c", 50, index++, continue_campaign);
    } else {
        // The greyed version uses the same texture for its normal, hover and clicked states.
        add_button(world, "menu_continue_button", "ui/grayed_button_continue", "ui/grayed_button_continue",
                   "ui/grayed_button_continue", 50, -1, continue_campaign);
    }
    add_button(world, "menu_start_game_button", "ui/button_play_n", "ui/button_play_h", "ui/button_play_c", -10,
               index++, play_new_campaign);
    add_button(world, "menu_settings_button", "ui/button_settings_n", "ui/button_settings_h", "ui/button_settings_c",
               -70, index++, open_settings_from_main_menu);
    add_button(world, "menu_credits_button", "ui/button_about_n", "ui/button_about_h", "ui/button_about_c", -130,
               index++, open_credits);
    // Exit is the last button, so it takes the index without incrementing it.
    add_button(world, "menu_exit_button", "ui/button_exit_n", "ui/button_exit_h", "ui/button_exit_c", -190, index,
               exit_game);
}

void create_new_campaign_question(kel::World& world) {
    kel::log(kel::LOG_INFO, "Creating new campaign question");
    add_darkening(world);
    add_title(world);
    add_image(world, "menu_new_campaign_backing", "ui/text_backing", {-522, 66}, {400, -70}, 0);
    add_line(world, "menu_new_campaign_text", "Start a new campaign?", 56, 3);
    add_line(world, "menu_new_campaign_text", "Your progress will be lost.", 22, 2);
    // The question screen numbers its own buttons from 0, independent of the main menu's order.
    add_button(world, "menu_new_campaign_yes_button", "ui/button_yes_n", "ui/button_yes_h", "ui/button_yes_c", -30, 0,
               start_game);
    add_button(world, "menu_new_campaign_no_button", "ui/button_no_n", "ui/button_no_h", "ui/button_no_c", -90, 1,
               back_to_main_menu_screen)
        .add_component<kel::EscapeButton>();
}

void create_credits_menu(kel::World& world) {
    kel::log(kel::LOG_INFO, "Creating credits menu");
    add_darkening(world);
    add_image(world, "menu_credits_image", "ui/about", {-512, 240}, {1024, -406}, 0);
    add_button(world, "menu_go_back_button", "ui/button_back_n", "ui/button_back_h", "ui/button_back_c", -180, 0,
               return_to_main_menu)
        .add_component<kel::EscapeButton>();
}

// Restart takes restart_index. When with_load is true, Load sits beside Restart at the same height
// and takes the next index, but only if a quick save exists. Main Menu then takes whatever index
// follows. For the pause menu (restart 2): with a save the order is Load 3, Main Menu 4; without
// one, Main Menu is 3.
void add_restart_and_main_menu_buttons(kel::World& world, std::int32_t restart_index, bool with_load) {
    add_button(world, "menu_reload_map_button", "ui/button_restart_n", "ui/button_restart_h", "ui/button_restart_c",
               -80, restart_index, restart_level);
    // It advances only when an active Load button is added, so greyed or absent Load leaves no gap
    // in the order.
    std::int32_t next_index = restart_index + 1;
    // Load, beside Restart, is greyed and out of the keyboard's order while there is no quick save.
    if (with_load && quick_save_exists()) {
        add_button(world, "menu_load_button", "ui/button_load_n", "ui/button_load_h", "ui/button_load_c", -80,
                   next_index++, load_quick_save, kBesideColumn);
    } else if (with_load) {
        add_button(world, "menu_load_button", "ui/grayed_button_load", "ui/grayed_button_load",
                   "ui/grayed_button_load", -80, -1, load_quick_save, kBesideColumn);
    }
    add_button(world, "menu_to_main_menu_button_paused", "ui/button_mainmenu_n", "ui/button_mainmenu_h",
               "ui/button_mainmenu_c", -140, next_index, return_to_main_menu);
}

void create_pause_menu(kel::World& world) {
    kel::log(kel::LOG_INFO, "Creating pause menu");
    add_darkening(world);
    add_button(world, "menu_resume_game_button", "ui/button_continue_n", "ui/button_continue_h",
               "ui/button_continue_c", 50, 0, resume_game);
    add_button(world, "menu_settings_button", "ui/button_settings_n", "ui/button_settings_h", "ui/button_settings_c",
               -10, 1, open_settings_from_pause_menu);
    // Resume and Settings hold 0 and 1, so the shared buttons start at 2.
    add_restart_and_main_menu_buttons(world, 2, true);
    entt::registry& registry = world.m_registry;
    // Tags every UI entity present at this point, not only those created above, so anything left
    // over from before also carries PauseMenu.
    for (const entt::entity entity : registry.view<kel::UIComponent>()) {
        registry.emplace_or_replace<kel::PauseMenu>(entity);
    }
}

void create_game_over_menu(kel::World& world) {
    kel::log(kel::LOG_INFO, "Creating game over menu");
    // Passes the corners directly instead of going through ui_rect as add_image does.
    kel::create_image(world, "menu_game_over_image", {-0.5f, 0.6f}, {0.5f, 0.3f}, "ui/ui_gameover", 0);
    add_restart_and_main_menu_buttons(world, 0, true);
}

void create_win_menu(kel::World& world) {
    kel::log(kel::LOG_INFO, "Creating you win menu");
    // The level keeps running behind this screen, and with it the HUD's rebuilds.
    build_over_hud(world, [&world] {
        kel::create_image(world, "menu_you_win_image", {-0.5f, 0.6f}, {0.5f, 0.3f}, "ui/ui_completed", 0);
        // An empty next map means this was the campaign's last level. Next Level is then greyed
        // with index -1, a campaign-complete image fills the space, and Restart takes index 0.
        // Otherwise Next Level takes 0 and Restart 1.
        if (next_map_of_level(world).empty()) {
            add_button(world, "menu_next_level_button", "ui/grayed_button_nextlevel", "ui/grayed_button_nextlevel",
                       "ui/grayed_button_nextlevel", -20, -1, go_to_next_level);
            add_image(world, "menu_campaign_complete_image", "ui/campaign_complete", {-224, -20}, {448, -44}, 0);
            add_restart_and_main_menu_buttons(world, 0);
        } else {
            add_button(world, "menu_next_level_button", "ui/button_nextlevel_n", "ui/button_nextlevel_h",
                       "ui/button_nextlevel_c", -20, 0, go_to_next_level);
            add_restart_and_main_menu_buttons(world, 1);
        }
    });
}

void resume_game(kel::Engine& engine) {
    // Unpausing and hiding the cursor come before the UI is rebuilt. clear_ui removes the pause
    // screen, then the in-game UI is recreated and the HUD refreshed from the registry.
    engine.m_game_paused = false;
    kel::Input::set_cursor_mode(kel::CURSOR_DISABLED);
    kel::clear_ui(engine);
    create_in_game_menu(engine.m_world);
    refresh_hud(engine.m_world.m_registry);
}

}  // namespace vorn
