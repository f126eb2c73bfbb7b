// Restart and Next level on the shipped maps: what the player has when a level
// starts again, and what crosses into the next one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kel/platform/ini_file.h"
#include "kel/ui/ui_text.h"
#include "level_walk_fixture.h"
#include "levels/campaign/campaign.h"
#include "support/log_capture.h"

namespace vorn {
namespace {

// Fixture that starts each test on the shipped first level with the campaign's game functions
// installed, and adds helpers that read the level's end, its used-up objects and the play state.
class CampaignTest : public test::LevelWalkFixture {
protected:
    // The order matters here. Fonts are loaded before any menu is built. The carried kit is
    // cleared so nothing from an earlier test enters this one. The game functions are set before
    // the map change is requested. end_frame is what applies that pending change.
    void SetUp() override {
        LevelWalkFixture::SetUp();
        kel::load_font_textures(world());
        level_start_kit().reset();
        install_game(engine());
        engine().set_game_functions(level_begin_play, game_tick);
        engine().request_map_change("assets/maps/start.bsp");
        end_frame();
    }
    void TearDown() override {
        // The kit is cleared again before the base teardown, so a kit saved by this test cannot
        // reach the next one.
        level_start_kit().reset();
        LevelWalkFixture::TearDown();
    }

    void set_next_map(const std::string& next) {
        // Writes the name into every LevelEnd the level has. On a map with no LevelEnd this
        // changes nothing.
        for (const entt::entity entity : registry().view<LevelEnd>()) registry().get<LevelEnd>(entity).next_map = next;
    }

    // Everything a level places that play uses up: pickups, guns lying about and enemies.
    std::size_t level_objects() {
        // The sum is only compared with itself, before and after play. A restart must bring it
        // back to the value it had when the level first loaded.
        return registry().view<PickUp>().size() + registry().view<GunPickUp>().size() +
               registry().view<enemyHealth>().size();
    }

    // Play's state: running, cursor captured, only the heads-up display shown.
    void expect_playing() {
        EXPECT_FALSE(engine().m_game_paused);
        EXPECT_EQ(kel::Input::get_cursor_mode(), kel::CURSOR_DISABLED);
        EXPECT_EQ(world().m_game_begin_play, &level_begin_play);
        EXPECT_EQ(alive("menu_hotbar"), 1u);
        // A leftover button from any menu keeps its ClickableComponent, so an empty view means
        // every menu was taken down.
        EXPECT_TRUE(registry().view<kel::ClickableComponent>().empty()) << "a menu is still shown";
    }
};

// Each of the three screens starts a restart. Standing on the first gun pickup takes the shotgun
// and lowers level_objects. The restart must then bring back the start position, the start health
// of 40, no guns, no armour and no keys, and every object.
TEST_F(CampaignTest, RestartFromEveryScreenBringsBackTheLevelsStart) {
    const glm::vec3 start = record("info_player_start").origin;
    const std::size_t objects = level_objects();
    const std::vector<std::pair<const char*, std::function<void(kel::World&)>>> screens = {
        {"pause", create_pause_menu}, {"game over", create_game_over_menu}, {"win", create_win_menu}};
    // From the second round on, the round before has already restarted the level. That round's
    // pickup of the shotgun, with gun_count at 1, therefore also shows the restart put the pickup
    // back.
    for (const auto& [label, build] : screens) {
        SCOPED_TRACE(label);
        stand_at(record("gun_pickup", 0).origin);
        ASSERT_EQ(player().gun_count, 1);
        ASSERT_LT(level_objects(), objects) << "the shotgun was not taken";
        player().health = 3;
        player().armor = 30;
        player().default_keys = 1;
        player().boss_keys = 1;
        // The pause and the free cursor are what a shown menu leaves behind. expect_playing
        // afterwards proves the restart undoes both.
        engine().m_game_paused = true;
        kel::Input::set_cursor_mode(kel::CURSOR_NORMAL);
        // The UI is cleared first, so the click below can only reach the reload button of the
        // screen just built.
        kel::clear_ui(engine());
        build(world());

        click("menu_reload_map_button");
        // The click only requests the change; end_frame carries it out before the checks.
        end_frame();

        EXPECT_EQ(position(m_player), start);
        EXPECT_EQ(player().health, 40);
        EXPECT_EQ(player().armor, 0);
        EXPECT_EQ(player().gun_count, 0);
        EXPECT_EQ(player().current_gun, -1);
        EXPECT_EQ(player().default_keys + player().boss_keys, 0);
        EXPECT_EQ(level_objects(), objects) << "the level's pickups and enemies are not all back";
        expect_playing();
    }
}

// A level that starts again stops the sounds of the one before: its looping music would otherwise
// play on beside the new one and hold one of the channels for good, until none is left.
TEST_F(CampaignTest, StartingALevelAgainStopsTheOldLevelsSounds) {
    // One frame lets the level's music start, so the channel count taken next includes it.
    run_frames(1);
    const std::size_t playing = engine().m_audio_manager.channels().size();
    ASSERT_GE(playing, 1u) << "the level's music does not play";
    // Three restarts in a row: a leak of one channel per restart would leave playing + 3 channels
    // instead of playing.
    for (int i = 0; i < 3; ++i) {
        restart_level(engine());
        end_frame();
        run_frames(1);
    }
    EXPECT_EQ(engine().m_audio_manager.channels().size(), playing);
}

// The kit that crosses into the next level is the guns with their ammunition, the current gun and
// armour. Health resets to 40 and keys stay behind. A restart of the new level hands back that
// same kit, and a new game empties it.
TEST_F(CampaignTest, NextLevelKeepsGunsAmmunitionAndArmourOnly) {
    ASSERT_EQ(next_map_of_level(world()), "yard.bsp") << "the first level leads to the second";
    // The compiled map, so that the test does not compile (and rewrite) the source.
    set_next_map("yard.bsp");
    // Expected below as guns[0] with type 0 and ammo 17, and guns[1] with type 1 and ammo 4.
    give(0, 17);
    give(1, 4);
    player().current_gun = 1;
    player().armor = 35;
    player().health = 12;
    player().default_keys = 2;
    player().boss_keys = 1;
    create_win_menu(world());
    // Next level joins the keyboard and gamepad order ahead of Restart and Main menu.
    const std::pair<const char*, std::int32_t> order[] = {
        {"menu_next_level_button", 0}, {"menu_reload_map_button", 1}, {"menu_to_main_menu_button_paused", 2}};
    // The three buttons must hold indices 0, 1 and 2 in that order.
    for (const auto& [name, index] : order) {
        EXPECT_EQ(registry().get<kel::ClickableComponent>(alive_named(name).front()).index, index) << name;
    }
    // A next map is set, so the campaign-complete image must not show.
    EXPECT_EQ(alive("menu_campaign_complete_image"), 0u);

    click("menu_next_level_button");
    end_frame();

    // The next map is resolved beside the map that names it: "assets/maps/" joined with
    // "yard.bsp".
    EXPECT_EQ(world().current_map_path(), "assets/maps/yard.bsp");
    EXPECT_EQ(next_map_of_level(world()), "depot.bsp") << "not the second level";
    // Kept as a lambda because the same kit must be found twice: on entering the second level and
    // after restarting it.
    const auto expect_kit = [this] {
        EXPECT_EQ(player().gun_count, 2);
        EXPECT_EQ(player().guns[0].gun_type, 0);
        EXPECT_EQ(player().guns[0].ammo, 17);
        EXPECT_EQ(player().guns[1].gun_type, 1);
        EXPECT_EQ(player().guns[1].ammo, 4);
        EXPECT_TRUE(player().guns[1].mesh.is_valid()) << "the carried gun has no model";
        EXPECT_EQ(player().current_gun, 1);
        EXPECT_EQ(player().armor, 35);
        EXPECT_EQ(player().health, 40) << "health is the level's start value";
        EXPECT_EQ(player().default_keys, 0) << "keys stay behind";
        EXPECT_EQ(player().boss_keys, 0);
    };
    expect_kit();
    expect_playing();

    // Restarting the second level gives back what the player entered it with.
    player().guns[0].ammo = 0;
    player().armor = 0;
    player().health = 5;
    player().default_keys = 1;
    create_pause_menu(world());
    click("menu_reload_map_button");
    end_frame();
    expect_kit();

    // A new game from the main menu starts empty-handed.
    start_game(engine());
    end_frame();
    EXPECT_EQ(player().gun_count, 0);
    EXPECT_EQ(player().armor, 0);
}

TEST_F(CampaignTest, TheLastLevelsWinScreenEndsTheCampaign) {
    // With every next_map empty, the current level counts as the campaign's last.
    for (const entt::entity entity : registry().view<LevelEnd>()) registry().get<LevelEnd>(entity).next_map.clear();
    create_win_menu(world());
    EXPECT_EQ(alive("menu_campaign_complete_image"), 1u);
    const auto& button = registry().get<kel::ClickableComponent>(alive_named("menu_next_level_button").front());
    // The greyed button keeps its entity but leaves the navigation order with index -1 and shows
    // the greyed texture.
    EXPECT_EQ(button.index, -1) << "a greyed button takes no part in keyboard navigation";
    EXPECT_EQ(button.normal_texture, texture("assets/textures/ui/grayed_button_nextlevel.png"));

    // The capture is created before the click so the click's log line is recorded. No map change
    // may be requested.
    kel::test::LogCapture log;
    click("menu_next_level_button");
    EXPECT_TRUE(log.contains("the campaign is complete"));
    EXPECT_FALSE(engine().m_map_change_pending);
}

TEST_F(CampaignTest, PlayAfterNextLevelStartsTheFirstLevelEmptyHanded) {
    // The config is read from Game.ini so first_level_map resolves from it. The assertion expects
    // the compiled .bsp form of the configured first level.
    kel::read_ini_file("assets/Game.ini", engine().m_config);
    ASSERT_EQ(first_level_map(engine()), "assets/maps/start.bsp") << "the compiled form of the configured map";
    give(0, 20);
    player().armor = 15;
    set_next_map("yard.bsp");
    win_level();
    click("menu_next_level_button");
    end_frame();
    ASSERT_EQ(world().current_map_path(), "assets/maps/yard.bsp");
    // The second level has been entered carrying one gun.
    ASSERT_EQ(player().gun_count, 1) << "the gun did not cross into the second level";

    create_pause_menu(world());
    click("menu_to_main_menu_button_paused");
    // The main menu is shown over the second level, which stays loaded until Play is clicked.
    finish_frame();
    ASSERT_EQ(alive("menu_start_game_button"), 1u) << "the main menu is not shown";
    EXPECT_EQ(world().current_map_path(), "assets/maps/yard.bsp") << "the menu stands over the second level";

    // Play must go back to the first level's start empty-handed, even though a kit crossed into
    // the second level.
    click("menu_start_game_button");
    end_frame();
    EXPECT_EQ(world().current_map_path(), "assets/maps/start.bsp");
    EXPECT_EQ(position(m_player), record("info_player_start").origin);
    EXPECT_EQ(player().gun_count, 0);
    EXPECT_EQ(player().current_gun, -1);
    EXPECT_EQ(player().armor, 0);
    expect_playing();
}

TEST_F(CampaignTest, NextLevelFollowsTheEndThePlayerTouched) {
    // The shipped LevelEnd entities are marked for death and removed, so only the two ends spawned
    // below can decide the next map.
    for (const entt::entity entity : registry().view<LevelEnd>()) registry().emplace<kel::DeathComponent>(entity);
    kel::death_system(registry());
    const glm::vec3 near_start = record("info_player_start").origin;
    const glm::vec3 far_away = record("gun_pickup", 0).origin;
    const glm::vec3 reach(24.0f, 24.0f, 64.0f);
    spawn_level_end(world(), near_start, reach, "first_end.map");
    spawn_level_end(world(), far_away, reach, "second_end.map");

    // Touched in either order, the end touched last decides.
    const std::pair<glm::vec3, const char*> touches[] = {
        {far_away, "second_end.map"}, {near_start, "first_end.map"}, {far_away, "second_end.map"}};
    for (const auto& [where, expected] : touches) {
        SCOPED_TRACE(expected);
        // The win screen and the entities marked for death are cleared between touches, so each
        // touch has to show exactly one win image again.
        kel::clear_ui(engine());
        kel::death_system(registry());
        stand_at(where, 5);
        ASSERT_EQ(alive("menu_you_win_image"), 1u) << "touching the end did not win";
        EXPECT_EQ(next_map_of_level(world()), expected);
    }
}

// The rows below show how the path is formed. The name is joined to the naming map's folder, and
// "." and ".." steps are folded, so "extra/../yard.map" becomes "assets/maps/yard.map". A naming
// map with no folder leaves the name as it is. Absolute names, names that climb out of the folder,
// and names whose extension is not ".map" or ".bsp" are refused. The extension check is
// case-sensitive, so "yard.MAP" is refused.
TEST(NextMapPaths, AreReadFromTheFolderOfTheMapThatNamesThem) {
    struct Case {
        const char* naming_map;
        const char* next_map;
        const char* path;  // empty: refused
        const char* reason;
    };
    const Case cases[] = {
        {"assets/maps/start.bsp", "yard.map", "assets/maps/yard.map", ""},
        {"assets/maps/yard.bsp", "depot.bsp", "assets/maps/depot.bsp", ""},
        {"assets/maps/start.bsp", "extra/./cave.map", "assets/maps/extra/cave.map", ""},
        {"assets/maps/start.bsp", "extra/../yard.map", "assets/maps/yard.map", ""},
        {"/tmp/levels/one.bsp", "two.map", "/tmp/levels/two.map", ""},
        {"one.bsp", "two.bsp", "two.bsp", ""},
        {"assets/maps/start.bsp", "/home/player/.bashrc.map", "", "absolute path"},
        {"assets/maps/start.bsp", "../../Game.map", "", "leaves the folder"},
        {"assets/maps/start.bsp", "extra/../../start.map", "", "leaves the folder"},
        {"assets/maps/start.bsp", "..", "", "leaves the folder"},
        {"assets/maps/start.bsp", "notes.txt", "", "is not a map source"},
        {"assets/maps/start.bsp", "yard.MAP", "", "is not a map source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next_map);
        const MapChoice choice = resolve_next_map(c.naming_map, c.next_map);
        EXPECT_EQ(choice.path, c.path);
        // A refusal must leave an empty path. Its error must quote the name as given and hold the
        // row's reason.
        if (*c.path == '\0') {
            EXPECT_NE(choice.error.find(std::string("\"") + c.next_map + "\""), std::string::npos) << choice.error;
            EXPECT_NE(choice.error.find(c.reason), std::string::npos) << choice.error;
        } else {
            EXPECT_EQ(choice.error, "");
        }
    }
}

// Three unusable names: one missing, one absolute, one escaping the folder. Each must log one
// error and show it on screen. The click must request no map change and save no kit. It must also
// leave the cursor free for the win screen.
TEST_F(CampaignTest, ANextMapThatCannotBeUsedLeavesTheWonLevelAsItIs) {
    struct Case {
        const char* next_map;
        const char* named;  // what the log and the screen name
    };
    // A missing map is named by its resolved path with "does not exist". A refused one is named as
    // written with "is refused".
    const Case cases[] = {
        {"no_such_level.map", "assets/maps/no_such_level.map\" does not exist"},
        {"/etc/passwd.map", "\"/etc/passwd.map\" is refused"},
        {"../../../outside.map", "\"../../../outside.map\" is refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next_map);
        set_next_map(c.next_map);
        player().armor = 20;
        kel::clear_ui(engine());
        kel::death_system(registry());
        kel::Input::set_cursor_mode(kel::CURSOR_NORMAL);
        create_win_menu(world());
        kel::test::LogCapture log;
        click("menu_next_level_button");
        EXPECT_EQ(log.count(kel::LOG_ERROR, c.named), 1);
        EXPECT_NE(notice().find(c.named), std::string::npos) << "on screen: " << notice();
        EXPECT_FALSE(engine().m_map_change_pending);
        EXPECT_FALSE(level_start_kit().has_value());
        EXPECT_EQ(kel::Input::get_cursor_mode(), kel::CURSOR_NORMAL) << "the win screen still needs the cursor";
    }
}

// A level folder of its own: the first level's compiled map as "level.bsp", its
// texture archive, and map sources written by the test beside them.
class BrokenNextLevelTest : public CampaignTest {
protected:
    // Loads a copy of the first level from a temporary folder, so next-map names resolve beside
    // it. broken.map there holds an unfinished plane that cannot compile.
    void SetUp() override {
        CampaignTest::SetUp();
        m_dir = kel::test::make_temp_dir("next_level");
        std::filesystem::copy_file("assets/maps/start.bsp", m_dir / "level.bsp");
        std::filesystem::copy_file("assets/maps/start.wad", m_dir / "start.wad");
        std::ofstream(m_dir / "broken.map") << "{\n\"classname\" \"worldspawn\"\n( 0 0 0 ) ( this is not a plane\n";
        // A kit the won level was entered with, unlike the one the player holds at its end.
        CarriedKit entered;
        entered.gun_count = 1;
        entered.guns[0] = {1, 3};
        entered.current_gun = 0;
        entered.armor = 7;
        // The saved kit is set before the map change, so loading the level applies it. The
        // assertion checks the single gun arrived. The gun and armour added after the load make
        // the held kit differ from the entered one.
        level_start_kit() = entered;
        engine().request_map_change(level_path());
        end_frame();
        ASSERT_EQ(player().gun_count, 1);
        give(0, 30);
        player().armor = 50;
    }
    void TearDown() override {
        // The base teardown runs first. The error_code overload keeps a failed removal from
        // throwing out of the teardown.
        CampaignTest::TearDown();
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
    }

    std::string level_path() const { return (m_dir / "level.bsp").string(); }

    // Matches the kit set in SetUp: one gun of type 1 with 3 rounds, and 7 armour.
    void expect_entered_kit() {
        EXPECT_EQ(player().gun_count, 1);
        EXPECT_EQ(player().guns[0].gun_type, 1);
        EXPECT_EQ(player().guns[0].ammo, 3);
        EXPECT_EQ(player().armor, 7);
    }

    std::filesystem::path m_dir;
};

TEST_F(BrokenNextLevelTest, ASourceThatDoesNotCompileLeavesAUsableWinScreen) {
    // Both ways out of the failed win screen are tried: Restart must bring back the entered kit
    // and resume play, and Main menu must show the start button. Either way the won level stays
    // loaded.
    const std::pair<const char*, std::function<void()>> buttons[] = {
        {"menu_reload_map_button",
         [this] {
             end_frame();
             expect_playing();
             expect_entered_kit();
         }},
        {"menu_to_main_menu_button_paused",
         [this] {
             finish_frame();
             EXPECT_EQ(alive("menu_start_game_button"), 1u) << "the main menu is not shown";
         }},
    };
    for (const auto& [button, check] : buttons) {
        SCOPED_TRACE(button);
        // Each round sets the game functions and reloads the won level again, as SetUp does,
        // because the round before may have ended on the main menu.
        engine().set_game_functions(level_begin_play, game_tick);
        engine().request_map_change(level_path());
        end_frame();
        give(0, 30);
        set_next_map("broken.map");
        win_level();
        kel::test::LogCapture log;
        click("menu_next_level_button");
        end_frame();

        EXPECT_EQ(log.count(kel::LOG_WARNING, "Something went wrong compiling the map"), 1);
        EXPECT_EQ(world().current_map_path(), level_path()) << "the won level does not run on";
        // The pending path points back at the won level, so a later reload reloads it rather than
        // the broken map.
        EXPECT_EQ(engine().m_pending_map_path, level_path()) << "reloads would retry the broken map";
        EXPECT_EQ(kel::Input::get_cursor_mode(), kel::CURSOR_NORMAL) << "the win screen's buttons cannot be used";
        EXPECT_EQ(alive("menu_you_win_image"), 1u);
        EXPECT_NE(notice().find("Could not compile " + (m_dir / "broken.map").string() + ": qbsp: error"),
                  std::string::npos)
            << "on screen: " << notice();

        click(button);
        check();
        EXPECT_EQ(world().current_map_path(), level_path());
    }
}

// Beside the uncompilable next.map lies an earlier next.bsp, and that one is loaded. The held kit
// crosses: the type 0 gun given in SetUp joins the entered type 1 gun, so there are 2 guns and
// armour is 50. The compile failure is still shown.
TEST_F(BrokenNextLevelTest, ASourceThatDoesNotCompileLoadsItsEarlierCompiledFile) {
    std::filesystem::copy_file("assets/maps/start.bsp", m_dir / "next.bsp");
    std::filesystem::copy_file(m_dir / "broken.map", m_dir / "next.map");
    set_next_map("next.map");
    win_level();
    click("menu_next_level_button");
    end_frame();

    EXPECT_EQ(world().current_map_path(), (m_dir / "next.bsp").string());
    expect_playing();
    EXPECT_EQ(player().gun_count, 2) << "the kit did not cross into the next level";
    EXPECT_EQ(player().armor, 50);
    EXPECT_NE(notice().find("Could not compile " + (m_dir / "next.map").string()), std::string::npos)
        << "on screen: " << notice();
}

}  // namespace
}  // namespace vorn
