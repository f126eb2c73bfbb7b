// Restart and Next level on the shipped maps: what the player has when a level
// starts again, and what crosses into the next one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "level_walk_fixture.h"
#include "levels/campaign.h"
#include "support/log_capture.h"

namespace vorn {
namespace {

class CampaignTest : public test::LevelWalkFixture {
protected:
    void SetUp() override {
        LevelWalkFixture::SetUp();
        level_start_kit().reset();
        engine().set_game_functions(level_begin_play, game_tick);
        engine().request_map_change("assets/maps/start.bsp");
        end_frame();
    }
    void TearDown() override {
        level_start_kit().reset();
        LevelWalkFixture::TearDown();
    }

    // The end of the frame: deferred destruction, then the map change a button asked for.
    void end_frame() {
        kel::death_system(registry());
        engine().process_pending_map();
        const auto players = registry().view<Player>();
        ASSERT_EQ(players.size(), 1u) << "no level is running";
        m_player = *players.begin();
    }

    void click(const std::string& name) {
        const auto found = alive_named(name);
        ASSERT_EQ(found.size(), 1u) << name;
        registry().get<kel::ClickableComponent>(found.front()).on_click(engine());
    }

    // Everything a level places that play uses up: pickups, guns lying about and enemies.
    std::size_t level_objects() {
        return registry().view<PickUp>().size() + registry().view<GunPickUp>().size() +
               registry().view<enemyHealth>().size();
    }

    void give(std::int32_t gun_type, std::int32_t ammo) {
        Player& p = player();
        p.guns[std::size_t(p.gun_count)] = gun_type == 0 ? make_shotgun(world()) : make_sniper(world());
        p.guns[std::size_t(p.gun_count)].ammo = ammo;
        p.current_gun = p.gun_count++;
    }

    // Play's state: running, cursor captured, only the heads-up display shown.
    void expect_playing() {
        EXPECT_FALSE(engine().m_game_paused);
        EXPECT_EQ(kel::Input::get_cursor_mode(), kel::CURSOR_DISABLED);
        EXPECT_EQ(world().m_game_begin_play, &level_begin_play);
        EXPECT_EQ(alive("menu_hotbar"), 1u);
        EXPECT_TRUE(registry().view<kel::ClickableComponent>().empty()) << "a menu is still shown";
    }
};

TEST_F(CampaignTest, RestartFromEveryScreenBringsBackTheLevelsStart) {
    const glm::vec3 start = record("info_player_start").origin;
    const std::size_t objects = level_objects();
    const std::vector<std::pair<const char*, std::function<void(kel::World&)>>> screens = {
        {"pause", create_pause_menu}, {"game over", create_game_over_menu}, {"win", create_win_menu}};
    for (const auto& [label, build] : screens) {
        SCOPED_TRACE(label);
        stand_at(record("gun_pickup", 0).origin);
        ASSERT_EQ(player().gun_count, 1);
        ASSERT_LT(level_objects(), objects) << "the shotgun was not taken";
        player().health = 3;
        player().armor = 30;
        player().default_keys = 1;
        player().boss_keys = 1;
        engine().m_game_paused = true;
        kel::Input::set_cursor_mode(kel::CURSOR_NORMAL);
        kel::clear_ui(engine());
        build(world());

        click("menu_reload_map_button");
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
    run_frames(1);
    const std::size_t playing = engine().m_audio_manager.channels().size();
    ASSERT_GE(playing, 1u) << "the level's music does not play";
    for (int i = 0; i < 3; ++i) {
        restart_level(engine());
        end_frame();
        run_frames(1);
    }
    EXPECT_EQ(engine().m_audio_manager.channels().size(), playing);
}

TEST_F(CampaignTest, NextLevelKeepsGunsAmmunitionAndArmourOnly) {
    ASSERT_EQ(next_map_of_level(world()), "assets/maps/yard.map") << "the first level leads to the second";
    // The compiled map, so that the test does not compile (and rewrite) the source.
    for (const entt::entity entity : registry().view<LevelEnd>()) {
        registry().get<LevelEnd>(entity).next_map = "assets/maps/yard.bsp";
    }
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
    for (const auto& [name, index] : order) {
        EXPECT_EQ(registry().get<kel::ClickableComponent>(alive_named(name).front()).index, index) << name;
    }
    EXPECT_EQ(alive("menu_campaign_complete_image"), 0u);

    click("menu_next_level_button");
    end_frame();

    EXPECT_EQ(next_map_of_level(world()), "assets/maps/depot.map") << "not the second level";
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
    for (const entt::entity entity : registry().view<LevelEnd>()) registry().get<LevelEnd>(entity).next_map.clear();
    create_win_menu(world());
    EXPECT_EQ(alive("menu_campaign_complete_image"), 1u);
    const auto& button = registry().get<kel::ClickableComponent>(alive_named("menu_next_level_button").front());
    EXPECT_EQ(button.index, -1) << "a greyed button takes no part in keyboard navigation";
    EXPECT_EQ(button.normal_texture, texture("assets/textures/ui/grayed_button_nextlevel.png"));

    kel::test::LogCapture log;
    click("menu_next_level_button");
    EXPECT_TRUE(log.contains("the campaign is complete"));
    EXPECT_FALSE(engine().m_map_change_pending);
}

TEST_F(CampaignTest, AMissingNextMapLeavesTheWonLevelAsItIs) {
    for (const entt::entity entity : registry().view<LevelEnd>()) {
        registry().get<LevelEnd>(entity).next_map = "assets/maps/no_such_level.map";
    }
    player().armor = 20;
    kel::Input::set_cursor_mode(kel::CURSOR_NORMAL);
    create_win_menu(world());
    kel::test::LogCapture log;
    click("menu_next_level_button");
    EXPECT_EQ(log.count(kel::LOG_ERROR, "no_such_level.map"), 1);
    EXPECT_FALSE(engine().m_map_change_pending);
    EXPECT_FALSE(level_start_kit().has_value());
    EXPECT_EQ(kel::Input::get_cursor_mode(), kel::CURSOR_NORMAL) << "the win screen still needs the cursor";
}

}  // namespace
}  // namespace vorn
