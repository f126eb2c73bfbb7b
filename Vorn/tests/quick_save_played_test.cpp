// Quick save and load as a player uses them, with X key events in the game's real
// window: walk into the first level, F5, die, F9 over the game-over screen.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>

#include <glm/geometric.hpp>

#include "kel/ecs/components.h"
#include "levels/campaign/campaign.h"
#include "levels/levels.h"
#include "played_game.h"
#include "saves/quick_save.h"

namespace vorn {
namespace {

class QuickSavePlayed : public test::PlayedGame {
protected:
    Player& state() { return registry().get<Player>(player()); }
    glm::vec3 where() { return registry().get<kel::TransformComponent>(player()).position; }
};

TEST_F(QuickSavePlayed, F9AfterDeathGoesBackToTheSpotOfF5WithItsHealthAndAmmunition) {
    ASSERT_NO_FATAL_FAILURE(play());
    // A gun from the level's armoury, as if picked up on the way.
    CarriedKit kit;
    kit.gun_count = 1;
    kit.guns[0] = {0, 14};
    kit.current_gun = 0;
    equip(engine().m_world, state(), kit);
    const glm::vec3 start = where();
    hold(XK_w, 40);
    frames(20);  // comes to rest
    ASSERT_GT(glm::distance(where(), start), 32.0f) << "the player did not walk";
    state().health = 33;

    ASSERT_FALSE(quick_save_exists());
    tap(XK_F5);
    frames(3);
    ASSERT_TRUE(quick_save_exists()) << "F5 saved nothing";
    const glm::vec3 spot = where();

    // Hurt, out of ammunition, then dead.
    state().guns[0].ammo = 2;
    hold(XK_s, 30);
    state().health = 0;
    frames(3);
    ASSERT_EQ(alive("menu_game_over_image"), 1u);

    tap(XK_F9);
    frames(5);
    ASSERT_TRUE(playing()) << "F9 over the game-over screen did not bring the level back";
    EXPECT_LT(glm::distance(where(), spot), 1.0f);
    EXPECT_EQ(state().health, 33);
    ASSERT_EQ(state().gun_count, 1);
    EXPECT_EQ(state().guns[0].ammo, 14);
    EXPECT_EQ(state().current_gun, 0);
}

}  // namespace
}  // namespace vorn
