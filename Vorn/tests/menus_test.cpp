// The game's screens: what each builds, and what its buttons do.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "kel/ecs/systems.h"
#include "kel/platform/input.h"
#include "levels/levels.h"
#include "support/log_capture.h"

namespace vorn {
namespace {

// One expected button. Offsets are UI units; the asserts below divide x by 640 and y by 360, and
// every button is 256 wide and 44 tall.
struct ButtonSpec {
    const char* name;
    const char* normal;  // image name of the normal picture
    int y;               // UI offset of the top edge
    // Keyboard order; -1 means the button is left out of it.
    std::int32_t index;
    int x = -512;  // UI offset of the left edge: the column, or beside it
};

// One screen: its builder, the log line the builder must write, and the exact images and buttons
// it must leave alive.
struct ScreenCase {
    const char* label;
    void (*build)(kel::World&);
    const char* log_line;
    std::vector<const char*> images;
    std::vector<ButtonSpec> buttons;
};

// Restart sits at y -80 on every screen that has it; only its keyboard index differs.
ButtonSpec restart_button(std::int32_t index) { return {"menu_reload_map_button", "ui/button_restart_n", -80, index}; }
// Without a quick save (the fixture's save folder is empty): greyed, out of the keyboard's order.
ButtonSpec greyed_load_button() { return {"menu_load_button", "ui/grayed_button_load", -80, -1, -240}; }
// Back to the main menu from a running game, at y -140.
ButtonSpec main_menu_button(std::int32_t index) {
    return {"menu_to_main_menu_button_paused", "ui/button_mainmenu_n", -140, index};
}

// Built once on the first call and shared by every test. On the pause screen the greyed load
// button takes index -1, so main menu follows restart as 3.
const std::vector<ScreenCase>& screens() {
    static const std::vector<ScreenCase> cases = {
        // With no campaign in progress: Continue greyed, out of the keyboard's order.
        {"main", create_main_menu, "Creating main menu", {"menu_darking_image", "menu_title_image"},
         {{"menu_continue_button", "ui/grayed_button_continue", 50, -1},
          {"menu_start_game_button", "ui/button_play_n", -10, 0},
          {"menu_settings_button", "ui/button_settings_n", -70, 1},
          {"menu_credits_button", "ui/button_about_n", -130, 2},
          {"menu_exit_button", "ui/button_exit_n", -190, 3}}},
        {"credits", create_credits_menu, "Creating credits menu", {"menu_darking_image", "menu_credits_image"},
         {{"menu_go_back_button", "ui/button_back_n", -180, 0}}},
        {"pause", create_pause_menu, "Creating pause menu", {"menu_darking_image"},
         {{"menu_resume_game_button", "ui/button_continue_n", 50, 0},
          {"menu_settings_button", "ui/button_settings_n", -10, 1},
          restart_button(2),
          greyed_load_button(),
          main_menu_button(3)}},
        {"game over", create_game_over_menu, "Creating game over menu", {"menu_game_over_image"},
         {restart_button(0), greyed_load_button(), main_menu_button(1)}},
        // Without a level end naming a next map: the campaign's last level.
        {"win", create_win_menu, "Creating you win menu", {"menu_you_win_image", "menu_campaign_complete_image"},
         {{"menu_next_level_button", "ui/grayed_button_nextlevel", -20, -1}, restart_button(0), main_menu_button(1)}},
    };
    return cases;
}

class MenusTest : public test::GameFixture {
protected:
    // clear_ui only queues the UI for destruction; death_system then removes it, so the next
    // screen starts from an empty UI.
    void reset_ui() {
        kel::clear_ui(engine());
        kel::death_system(registry());
    }

    // Runs the on_click of the one live button with this name.
    void click(const std::string& name) {
        const auto found = alive_named(name);
        ASSERT_EQ(found.size(), 1u) << name;
        // on_click gets the engine, so a button can pause, change maps or close the game.
        registry().get<kel::ClickableComponent>(found.front()).on_click(engine());
    }
};

TEST_F(MenusTest, EveryScreenBuildsItsImagesAndButtons) {
    for (const ScreenCase& screen : screens()) {
        reset_ui();
        // Captures the log only while this screen is built, so the line checked belongs to this
        // builder.
        kel::test::LogCapture log;
        screen.build(world());
        EXPECT_TRUE(log.contains(screen.log_line)) << screen.label;

        // Entities still marked for death are left out, so leftovers of an earlier screen do not
        // count.
        std::size_t ui = 0;
        for (const entt::entity e : registry().view<kel::UIComponent>()) {
            if (!registry().any_of<kel::DeathComponent>(e)) ++ui;
        }
        // No extra UI entities are allowed: the count must equal images plus buttons exactly.
        EXPECT_EQ(ui, screen.images.size() + screen.buttons.size()) << screen.label;
        for (const char* image : screen.images) {
            const auto found = alive_named(image);
            ASSERT_EQ(found.size(), 1u) << screen.label << ": " << image;
            // Images must not be clickable, or the keyboard order could land on them.
            EXPECT_FALSE(registry().all_of<kel::ClickableComponent>(found.front())) << image;
        }
        for (const ButtonSpec& expected : screen.buttons) {
            const auto found = alive_named(expected.name);
            ASSERT_EQ(found.size(), 1u) << screen.label << ": " << expected.name;
            const auto& button = registry().get<kel::ClickableComponent>(found.front());
            const auto& shown = registry().get<kel::UIComponent>(found.front());
            const std::string where = std::string(screen.label) + ": " + expected.name;
            EXPECT_EQ(button.index, expected.index) << where;
            EXPECT_EQ(button.normal_texture, texture(std::string("assets/textures/") + expected.normal + ".png")) << where;
            EXPECT_TRUE(static_cast<bool>(button.on_click)) << where;
            // For Play, x -512 and y -10 give left -0.8, right -0.4, top -10/360 ≈ -0.028 and
            // bottom -54/360 = -0.15.
            EXPECT_FLOAT_EQ(shown.top_left.x, float(expected.x) / 640.0f) << where;
            EXPECT_FLOAT_EQ(shown.bottom_right.x, float(expected.x + 256) / 640.0f) << where;
            EXPECT_FLOAT_EQ(shown.top_left.y, float(expected.y) / 360.0f) << where;
            EXPECT_FLOAT_EQ(shown.bottom_right.y, float(expected.y - 44) / 360.0f) << where;
        }
    }
}

TEST_F(MenusTest, BackgroundsAndBannersSitWhereTheScreensNeedThem) {
    create_main_menu(world());
    const auto& dark = registry().get<kel::UIComponent>(alive_named("menu_darking_image").front());
    // The darkening image spans the whole screen from (-1, 1) to (1, -1) on layer 1, while the
    // title sits on layer 0.
    EXPECT_EQ(dark.top_left, glm::vec2(-1.0f, 1.0f));
    EXPECT_EQ(dark.bottom_right, glm::vec2(1.0f, -1.0f));
    EXPECT_EQ(dark.layer, 1);
    const auto& title = registry().get<kel::UIComponent>(alive_named("menu_title_image").front());
    // 330/360 ≈ 0.917 and 512/640 = 0.8.
    EXPECT_FLOAT_EQ(title.top_left.y, 330.0f / 360.0f);
    EXPECT_FLOAT_EQ(title.bottom_right.x, 512.0f / 640.0f);
    EXPECT_EQ(title.layer, 0);

    reset_ui();
    create_win_menu(world());
    const auto& banner = registry().get<kel::UIComponent>(alive_named("menu_you_win_image").front());
    EXPECT_EQ(banner.top_left, glm::vec2(-0.5f, 0.6f));
    EXPECT_EQ(banner.bottom_right, glm::vec2(0.5f, 0.3f));
    EXPECT_EQ(banner.texture, texture("assets/textures/ui/ui_completed.png"));
}

TEST_F(MenusTest, PauseMenuMarksEveryUiEntity) {
    // The heads-up display is built first, so the loop also requires that none of its entities is
    // left without the PauseMenu marker.
    create_in_game_menu(world());
    create_pause_menu(world());
    for (const entt::entity e : registry().view<kel::UIComponent>()) {
        EXPECT_TRUE(registry().all_of<kel::PauseMenu>(e)) << registry().get<kel::NameComponent>(e).name;
    }
    reset_ui();
    // The game-over screen is built on a cleared UI and must add no PauseMenu marker at all.
    create_game_over_menu(world());
    EXPECT_TRUE(registry().view<kel::PauseMenu>().empty()) << "only the pause menu carries the marker";
}

TEST_F(MenusTest, SettingsAndRestartButtonsOpenTheSettingsAndReloadTheLevel) {
    create_main_menu(world());
    click("menu_settings_button");
    // Clicking only queues the old screen for destruction; death_system clears it before the
    // checks.
    kel::death_system(registry());
    EXPECT_EQ(alive_named("menu_setting_fov_button").size(), 1u);
    EXPECT_TRUE(alive_named("menu_start_game_button").empty());

    reset_ui();
    // Restart must keep the level's begin-play, so a level's functions are set before the click.
    engine().set_game_functions(level_begin_play, game_tick);
    engine().m_game_paused = true;
    create_pause_menu(world());
    click("menu_reload_map_button");
    EXPECT_TRUE(engine().m_map_change_pending);
    EXPECT_FALSE(engine().m_game_paused);
    EXPECT_EQ(kel::Input::get_cursor_mode(), kel::CURSOR_DISABLED);
    EXPECT_EQ(world().m_game_begin_play, &level_begin_play);
}

TEST_F(MenusTest, MainMenuButtonsStartOpenCreditsAndExit) {
    engine().set_game_functions(main_menu_begin_play, game_tick);
    engine().m_game_paused = true;
    create_main_menu(world());

    click("menu_credits_button");
    kel::death_system(registry());
    EXPECT_EQ(alive_named("menu_credits_image").size(), 1u);
    EXPECT_TRUE(alive_named("menu_title_image").empty());
    // Opening credits resets the keyboard selection to its first entry.
    EXPECT_EQ(engine().m_menu_selection, 0);

    click("menu_go_back_button");
    // Back rebuilds the main menu through a map change rather than directly.
    EXPECT_TRUE(engine().m_map_change_pending);
    EXPECT_EQ(world().m_game_begin_play, &main_menu_begin_play);

    reset_ui();
    // Cleared by hand so that the request from Start Game, not the earlier one from Back, is what
    // gets checked.
    engine().m_map_change_pending = false;
    create_main_menu(world());
    click("menu_start_game_button");
    EXPECT_FALSE(engine().m_game_paused);
    EXPECT_EQ(kel::Input::get_cursor_mode(), kel::CURSOR_DISABLED);
    EXPECT_EQ(world().m_game_begin_play, &level_begin_play);
    EXPECT_EQ(world().m_game_tick, &game_tick);
    EXPECT_TRUE(engine().m_map_change_pending);

    EXPECT_FALSE(engine().m_should_close);
    click("menu_exit_button");
    EXPECT_TRUE(engine().m_should_close);
}

TEST_F(MenusTest, ResumeRebuildsTheHeadsUpDisplay) {
    // The player's displayed_health is set to 40 so the test can see resume reset it to -1.
    const entt::entity player = add_player();
    registry().get<Player>(player).displayed_health = 40;
    engine().m_game_paused = true;
    create_pause_menu(world());

    click("menu_resume_game_button");

    EXPECT_FALSE(engine().m_game_paused);
    EXPECT_EQ(kel::Input::get_cursor_mode(), kel::CURSOR_DISABLED);
    kel::death_system(registry());
    EXPECT_TRUE(registry().view<kel::PauseMenu>().empty());
    EXPECT_EQ(alive_named("menu_hotbar").size(), 1u);
    EXPECT_TRUE(registry().all_of<kel::InGameMenu>(alive_named("menu_hotbar").front()));
    // -1 marks the numbers as stale, so the next tick redraws them.
    EXPECT_EQ(registry().get<Player>(player).displayed_health, -1) << "the next tick redraws the numbers";
}

}  // namespace
}  // namespace vorn
