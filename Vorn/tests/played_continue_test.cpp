// Continue played as a player does, with X events: a level reached with a kit, the game
// quit and started again, Continue; then Play over that progress, asked about first.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <optional>
#include <string>

#include "kel/ecs/components.h"
#include "kel/resources/bsp_entity_t.h"
#include "kel/ui/ui_components.h"
#include "levels/campaign/campaign.h"
#include "levels/levels.h"
#include "played_game.h"
#include "saves/kit_record.h"
#include "saves/campaign_progress.h"
#include "scoped_env.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

class PlayedContinueTest : public test::PlayedGame {
protected:
    void SetUp() override {
        m_scratch = kel::test::make_temp_dir("played_continue");
        m_data_home.emplace("XDG_DATA_HOME", m_scratch.c_str());
        // As the game starts without a map of its own.
        choose_campaign_progress_file(false);
        PlayedGame::SetUp();
    }
    void TearDown() override {
        campaign_progress_file().clear();
        if (!IsSkipped()) look_for_campaign_progress(engine());
        level_start_kit().reset();
        PlayedGame::TearDown();
        m_data_home.reset();
        fs::remove_all(m_scratch);
    }

    std::int32_t index_of(const std::string& name) {
        for (const entt::entity entity : registry().view<kel::ClickableComponent>(entt::exclude<kel::DeathComponent>)) {
            if (registry().get<kel::NameComponent>(entity).name == name) {
                return registry().get<kel::ClickableComponent>(entity).index;
            }
        }
        ADD_FAILURE() << "no button " << name;
        return -2;
    }

    // Puts the player into the level end and lets him fall through it.
    void reach_level_end() {
        for (const kel::bsp_entity_t& record : engine().m_world.m_map.m_entity_records) {
            if (record.classname != "info_level_end") continue;
            kel::Entity(&registry(), player()).set_position(record.origin);
            registry().get<kel::VelocityComponent>(player()).velocity = glm::vec3(0.0f);
        }
        frames(10);
    }

    fs::path m_scratch;
    std::optional<test::ScopedEnv> m_data_home;
};

TEST_F(PlayedContinueTest, QuitStartAgainAndContinueBringsBackTheLevelReachedWithItsKit) {
    EXPECT_EQ(index_of("menu_continue_button"), -1) << "nothing to continue in a new data home";
    ASSERT_NO_FATAL_FAILURE(play());

    const CarriedKit kit{2, {{{0, 13}, {1, 6}}}, 0, 25};  // two guns, the first in hand, some armour
    equip(engine().m_world, registry().get<Player>(player()), kit);
    reach_level_end();
    ASSERT_EQ(alive("menu_you_win_image"), 1u) << "the level end was not reached";
    ASSERT_NO_FATAL_FAILURE(press_menu_button(0));  // Next level
    frames(4);
    ASSERT_TRUE(playing());
    ASSERT_EQ(engine().m_world.current_map_path(), "assets/maps/yard.bsp");

    // Quit from the level: pause, Main menu, Exit.
    tap(XK_Escape);
    frames(3);
    ASSERT_NO_FATAL_FAILURE(press_menu_button(3));
    ASSERT_EQ(index_of("menu_continue_button"), 0) << "Continue is not offered after a level was reached";
    ASSERT_NO_FATAL_FAILURE(press_menu_button(index_of("menu_exit_button")));
    level_start_kit().reset();  // nothing of the first run carries over but the file
    ASSERT_NO_FATAL_FAILURE(start_again());

    ASSERT_EQ(index_of("menu_continue_button"), 0);
    EXPECT_EQ(engine().m_world.current_map_path(), "assets/maps/start.bsp") << "the menu stands over the first level";
    ASSERT_NO_FATAL_FAILURE(press_menu_button(0));  // Continue
    frames(4);
    ASSERT_TRUE(playing());
    EXPECT_EQ(engine().m_world.current_map_path(), "assets/maps/yard.bsp");
    EXPECT_EQ(kit_lines(carry_over(registry().get<Player>(player()))), kit_lines(kit)) << "not the kit he entered with";

    // Play over that progress asks first; Escape answers No, Yes starts afresh.
    tap(XK_Escape);
    frames(3);
    ASSERT_NO_FATAL_FAILURE(press_menu_button(3));
    ASSERT_NO_FATAL_FAILURE(press_menu_button(index_of("menu_start_game_button")));
    ASSERT_EQ(alive("menu_new_campaign_yes_button"), 1u) << "Play did not ask";
    EXPECT_FALSE(playing());
    tap(XK_Escape);
    frames(4);
    EXPECT_EQ(alive("menu_new_campaign_yes_button"), 0u);
    ASSERT_EQ(index_of("menu_continue_button"), 0) << "No lost the progress";
    ASSERT_NO_FATAL_FAILURE(press_menu_button(index_of("menu_start_game_button")));
    ASSERT_NO_FATAL_FAILURE(press_menu_button(index_of("menu_new_campaign_yes_button")));
    frames(4);
    ASSERT_TRUE(playing());
    EXPECT_EQ(engine().m_world.current_map_path(), "assets/maps/start.bsp");
    EXPECT_EQ(registry().get<Player>(player()).gun_count, 0);
}

}  // namespace
}  // namespace vorn
