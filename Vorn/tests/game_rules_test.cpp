// The game's rules: how a map comes up as menu or level, game over, winning,
// and what the entry point installs.
#include <gtest/gtest.h>

#include <string>

#include "game_fixture.h"
#include "kel/collision/collision_world.h"
#include "kel/platform/input.h"
#include "kel/resources/bsp_entity_t.h"
#include "levels/campaign/campaign.h"
#include "levels/levels.h"
#include "support/log_capture.h"

namespace vorn {
namespace {

class GameRulesTest : public test::GameFixture {
protected:
    // Counts menu buttons: the heads-up display adds no clickables, so any count above 0 means a
    // menu is up.
    std::size_t clickable_count() { return registry().view<kel::ClickableComponent>().size(); }

    // Appends an entity record as if it had been read from a bsp, so level_begin_play sees a
    // chosen set of classnames and origins without loading a map file.
    void add_record(const std::string& classname, glm::vec3 origin) {
        kel::bsp_entity_t record;
        record.classname = classname;
        record.origin = origin;
        world().m_map.m_entity_records.push_back(record);
    }

    // Calls the trigger's installed callback directly with self and other set, standing in for a
    // contact from the collision step; the trigger must have a CollisionComponent.
    void touch(entt::entity trigger, entt::entity other) {
        kel::CollisionData data;
        data.self = trigger;
        data.other = other;
        registry().get<kel::CollisionComponent>(trigger).callback(data);
    }
};

TEST_F(GameRulesTest, InstallGameHandsTheEngineTheMainMenuAndTheCallbacks) {
    install_game(engine());
    EXPECT_EQ(world().m_game_begin_play, &main_menu_begin_play);
    EXPECT_EQ(world().m_game_tick, &game_tick);
    EXPECT_EQ(world().m_game_user, &engine());
    EXPECT_EQ(engine().m_create_pause_menu, &create_pause_menu);
    EXPECT_EQ(engine().m_create_in_game_menu, &create_in_game_menu);
    EXPECT_EQ(engine().m_refresh_hud, &refresh_hud);
    EXPECT_EQ(engine().m_clear_ui, &kel::clear_ui);
    EXPECT_EQ(engine().m_show_map_problem, &show_map_problem);
}

TEST_F(GameRulesTest, MainMenuComesUpPausedWithAFreeCursor) {
    kel::Input::set_cursor_mode(kel::CURSOR_DISABLED);
    // The cursor is disabled first, so the test can see main_menu_begin_play set it back to
    // normal.
    main_menu_begin_play(engine());
    EXPECT_TRUE(engine().m_game_paused);
    EXPECT_EQ(kel::Input::get_cursor_mode(), kel::CURSOR_NORMAL);
    EXPECT_EQ(alive_named("menu_start_game_button").size(), 1u);
    EXPECT_TRUE(world().m_map.m_spawners.empty());
}

TEST_F(GameRulesTest, ReturnToMainMenuKeepsTheTickAndReloads) {
    // The level functions are installed first, so the test can see return_to_main_menu switch
    // begin-play to the main menu while the tick stays game_tick.
    engine().set_game_functions(level_begin_play, game_tick);
    return_to_main_menu(engine());
    EXPECT_EQ(world().m_game_begin_play, &main_menu_begin_play);
    EXPECT_EQ(world().m_game_tick, &game_tick);
    EXPECT_TRUE(engine().m_map_change_pending);
}

TEST_F(GameRulesTest, DeadPlayerGetsOneGameOverMenuAndPausesTheGame) {
    engine().set_game_functions(level_begin_play, game_tick);
    kel::Input::set_cursor_mode(kel::CURSOR_DISABLED);
    const entt::entity player = add_player(40);

    // 0.016 s is about one frame at 60 Hz; the length of the step is not what is tested.
    game_tick(engine(), 0.016f);
    EXPECT_EQ(clickable_count(), 0u) << "alive: only the heads-up display";
    EXPECT_FALSE(engine().m_game_paused);

    registry().get<Player>(player).health = 0;
    game_tick(engine(), 0.016f);
    EXPECT_EQ(alive_named("menu_game_over_image").size(), 1u);
    EXPECT_EQ(clickable_count(), 3u) << "Restart, Load and Main menu";
    EXPECT_TRUE(engine().m_game_paused);
    EXPECT_EQ(kel::Input::get_cursor_mode(), kel::CURSOR_NORMAL);

    // A third tick, with health still 0, checks that the game-over menu is not built again on
    // every tick.
    game_tick(engine(), 0.016f);
    EXPECT_EQ(alive_named("menu_game_over_image").size(), 1u) << "a shown menu is not added again";
}

TEST_F(GameRulesTest, LevelEndShowsOneWinMenuForThePlayerOnly) {
    engine().set_game_functions(level_begin_play, game_tick);
    kel::Input::set_cursor_mode(kel::CURSOR_DISABLED);
    const entt::entity player = add_player();
    const entt::entity crate = world().create_entity("crate").id();
    spawn_level_end(world(), {0, 0, 0}, {32, 32, 32});
    // In this fresh world, spawn_level_end's trigger is the only entity named bounding_collision.
    const entt::entity trigger = alive_named("bounding_collision").front();

    // A non-player body touching the trigger must leave the menus and the cursor as they were.
    touch(trigger, crate);
    EXPECT_EQ(clickable_count(), 0u);
    EXPECT_EQ(kel::Input::get_cursor_mode(), kel::CURSOR_DISABLED);

    touch(trigger, player);
    // The trigger is touched twice, so the checks below show that the win menu is built only once.
    touch(trigger, player);
    EXPECT_EQ(alive_named("menu_you_win_image").size(), 1u);
    EXPECT_EQ(clickable_count(), 3u);
    EXPECT_EQ(kel::Input::get_cursor_mode(), kel::CURSOR_NORMAL);
    EXPECT_FALSE(engine().m_game_paused) << "the level keeps running behind the win menu";
}

TEST_F(GameRulesTest, MapWithoutPlayerStartComesUpAsTheMainMenu) {
    engine().set_game_functions(level_begin_play, game_tick);
    add_record("light", {0, 0, 0});
    kel::test::LogCapture log;

    level_begin_play(engine());

    // LogCapture records log messages while it is in scope, so the exact error can be counted.
    EXPECT_EQ(log.count(kel::LOG_ERROR, "The bsp does not contain an info_player_start entity"), 1);
    EXPECT_TRUE(registry().view<Player>().empty());
    EXPECT_TRUE(world().m_map.m_spawners.empty());
    EXPECT_EQ(alive_named("menu_start_game_button").size(), 1u);
    EXPECT_TRUE(engine().m_game_paused);
    EXPECT_EQ(world().m_game_begin_play, &main_menu_begin_play) << "later reloads show the menu too";
}

TEST_F(GameRulesTest, LevelStartsWithMusicThePlayerAtTheStartAndTheSpawners) {
    engine().set_game_functions(level_begin_play, game_tick);
    add_record("light", {1, 2, 3});
    // With two player starts, the checks below expect the first record's origin to be the one
    // used.
    add_record("info_player_start", {64, -32, 24});
    add_record("info_player_start", {0, 0, 0});

    level_begin_play(engine());

    const auto music = alive_named("music_player");
    ASSERT_EQ(music.size(), 1u);
    const auto& audio = registry().get<kel::AudioPlayerComponent>(music.front());
    EXPECT_FLOAT_EQ(audio.volume, 0.08f);
    EXPECT_TRUE(audio.play);
    EXPECT_EQ(audio.mode, kel::AudioMode::FlatLooping);
    EXPECT_EQ(audio.sound, kel::make_resource_handle("assets/sounds/test.mp3", kel::ResourceType::Audio));

    const auto players = registry().view<Player>();
    ASSERT_EQ(players.size(), 1u);
    const entt::entity player = *players.begin();
    const auto& transform = registry().get<kel::TransformComponent>(player);
    EXPECT_EQ(transform.position, glm::vec3(64, -32, 24)) << "the first start counts";
    EXPECT_EQ(transform.previous_position, glm::vec3(64, -32, 24));
    // -1 is the marker for "not yet shown", so the first HUD update treats health as changed and
    // draws it.
    EXPECT_EQ(registry().get<Player>(player).displayed_health, -1) << "the first tick draws everything";
    EXPECT_EQ(world().m_map.m_spawners.size(), 13u);
    EXPECT_EQ(alive_named("menu_hotbar").size(), 1u);

    // The light record becomes an entity only here, so level_begin_play leaves the spawning of
    // plain records to the map.
    world().m_map.spawn_entities(world());
    EXPECT_EQ(alive_named("light").size(), 1u);
}

}  // namespace
}  // namespace vorn
