// The game played in a real window with X events: menus reached by keyboard,
// Escape on sub-screens, and resizing the window.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <glm/gtc/quaternion.hpp>

#include "kel/ecs/components.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/ui/ui_components.h"
#include "levels/levels.h"
#include "played_game.h"

namespace vorn {
namespace {

class PlayedGameTest : public test::PlayedGame {
protected:
    glm::quat camera_rotation() {
        const entt::entity camera = registry().get<kel::CharacterController>(player()).camera;
        return registry().get<kel::TransformComponent>(camera).rotation;
    }

    void expect_same_direction(const glm::quat& a, const glm::quat& b) {
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f)
            << "(" << a.x << " " << a.y << " " << a.z << " " << a.w << ") became (" << b.x << " " << b.y << " " << b.z
            << " " << b.w << ")";
    }

    // Every picture of the screen lies inside the window.
    void expect_screen_inside_window(const char* screen) {
        std::size_t pictures = 0;
        for (auto [entity, ui] : registry().view<kel::UIComponent>(entt::exclude<kel::DeathComponent>).each()) {
            ++pictures;
            const char* name = registry().get<kel::NameComponent>(entity).name.c_str();
            EXPECT_GE(ui.top_left.x, -1.0f) << screen << ": " << name;
            EXPECT_LE(ui.top_left.y, 1.0f) << screen << ": " << name;
            EXPECT_LE(ui.bottom_right.x, 1.0f) << screen << ": " << name;
            EXPECT_GE(ui.bottom_right.y, -1.0f) << screen << ": " << name;
        }
        EXPECT_GT(pictures, 2u) << screen;
    }
};

// A menu opens at its first button, not at the index last selected on the menu
// before: Main menu is the fourth button of the pause menu and the second of the
// game-over screen, and the main menu's fourth is Exit, its second Settings.
TEST_F(PlayedGameTest, EnterOnAMainMenuReachedFromPlayStartsTheGame) {
    struct Case {
        const char* from;
        bool by_dying;  // else by Escape
        std::int32_t main_menu_index;
    };
    const Case cases[] = {
        {"the pause menu", false, 3},
        {"game over", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        ASSERT_NO_FATAL_FAILURE(play());
        if (c.by_dying) {
            registry().get<Player>(player()).health = 0;
        } else {
            tap(XK_Escape);
        }
        frames(3);
        ASSERT_EQ(alive("menu_to_main_menu_button_paused"), 1u);
        ASSERT_NO_FATAL_FAILURE(press_menu_button(c.main_menu_index));
        ASSERT_EQ(alive("menu_start_game_button"), 1u) << "back on the main menu";

        tap(XK_Return);
        frames(4);
        EXPECT_FALSE(engine().m_should_close) << "Enter quit the game";
        EXPECT_EQ(alive("menu_setting_fov_button"), 0u) << "Enter opened the settings";
        EXPECT_TRUE(playing());
        // Back to the main menu for the next case.
        tap(XK_Escape);
        frames(3);
        ASSERT_NO_FATAL_FAILURE(press_menu_button(3));
    }
}

TEST_F(PlayedGameTest, EscapeOnSettingsAndCreditsGoesBackToTheMainMenu) {
    struct Case { const char* screen; std::int32_t button; const char* shown; };
    const Case cases[] = {
        {"settings", 1, "menu_setting_fov_button"},
        {"credits", 2, "menu_credits_image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        ASSERT_NO_FATAL_FAILURE(press_menu_button(c.button));
        ASSERT_EQ(alive(c.shown), 1u);
        tap(XK_Escape);
        frames(4);
        EXPECT_EQ(alive(c.shown), 0u);
        EXPECT_EQ(alive("menu_start_game_button"), 1u);
        EXPECT_FALSE(engine().m_should_close);
    }
}

// After a resize, capturing the cursor again (resume, Restart) must not turn the
// view, and screens built afterwards fit the new window.
TEST_F(PlayedGameTest, TheViewKeepsItsDirectionThroughAResizeAndNewScreensFitTheWindow) {
    ASSERT_NO_FATAL_FAILURE(play());
    frames(5);
    const glm::quat at_start = camera_rotation();
    for (const glm::ivec2 size : {glm::ivec2(960, 540), glm::ivec2(1280, 720), glm::ivec2(960, 540)}) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        resize(size.x, size.y);
        ASSERT_EQ(engine().m_renderer.get_window_size(), size);
        const glm::quat before = camera_rotation();

        tap(XK_Escape);
        frames(3);
        expect_screen_inside_window("pause menu");
        tap(XK_Escape);
        frames(6);
        ASSERT_TRUE(playing());
        expect_same_direction(before, camera_rotation());

        tap(XK_Escape);
        frames(3);
        ASSERT_NO_FATAL_FAILURE(press_menu_button(2));  // Restart
        frames(6);
        ASSERT_TRUE(playing());
        expect_same_direction(at_start, camera_rotation());

        tap(XK_Escape);
        frames(3);
        ASSERT_NO_FATAL_FAILURE(press_menu_button(3));  // Main menu
        ASSERT_EQ(alive("menu_start_game_button"), 1u);
        expect_screen_inside_window("main menu");
        ASSERT_NO_FATAL_FAILURE(play());
    }
}

}  // namespace
}  // namespace vorn
