/*
 * Runs the real engine under Google Test as a fixture. SetUp writes a Game.ini into a scratch
 * folder and moves into the game's source folder. start_engine then starts an engine on that file,
 * installs the game, runs the steps run() takes before its first frame and checks that the main
 * menu is up. Input reaches the game only as X key events on the engine's window, and frames ticks
 * the engine so the events are polled and read; press_menu_button and play are built on tap and
 * frames. start_again needs the game to have been quit, and TearDown releases the engine before
 * the working directory and the scratch folder.
 */
#include "played_game.h"

#include "kel/ecs/components.h"
#include "kel/ecs/systems.h"
#include "kel/ui/ui_components.h"
#include "levels/levels.h"
#include "support/gl_test_window.h"
#include "support/x_key_events.h"

// After the engine's headers: Xlib's macros (None, Status...) clash with their names.
#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

extern "C" {
// Declared here with C linkage so that resize can reach the X display that GLFW opened and flush
// the window change to it.
Display* glfwGetX11Display(void);
}

namespace vorn::test {

void PlayedGame::SetUp() {
    // The skip returns from SetUp before m_dir is set, so TearDown's empty check then removes
    // nothing.
    if (!kel::test::has_display()) GTEST_SKIP() << "no display: the played game needs a window";
    m_dir = kel::test::make_temp_dir("played_game");
    // Relative asset paths such as assets/maps/start.bsp resolve from this directory for as long
    // as m_cwd lives.
    m_cwd = std::make_unique<kel::test::ScopedWorkingDirectory>(kel::test::source_dir() / "Vorn");
    std::ofstream(m_dir / "Game.ini") << "[Window]\nwidth = 1280\nheight = 720\n[Game]\nmap = assets/maps/start.bsp\n";
    start_engine();
}

void PlayedGame::start_engine() {
    m_engine = std::make_unique<kel::Engine>();
    m_engine->start((m_dir / "Game.ini").string());
    // An ASSERT here leaves only start_engine, so callers wrap SetUp's and start_again's use of it
    // in ASSERT_NO_FATAL_FAILURE to stop the test.
    ASSERT_TRUE(m_engine->m_engine_has_started);
    install_game(*m_engine);
    // What run() does before its first frame.
    m_engine->m_renderer.update_inverse_internal_size();
    m_engine->process_pending_map();
    frames(3);
    ASSERT_EQ(alive("menu_start_game_button"), 1u) << "the game starts on its main menu";
}

void PlayedGame::TearDown() {
    m_engine.reset();
    m_cwd.reset();
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
}

void PlayedGame::start_again() {
    // Only a quit engine is replaced; the old one is destroyed before the new one is started.
    ASSERT_TRUE(m_engine->m_should_close) << "the game was not quit";
    m_engine.reset();
    start_engine();
}

void PlayedGame::frames(int count) {
    // tick_engine ends with the map change a button asked for.
    for (int i = 0; i < count; ++i) m_engine->tick_engine(kFrameTime);
}

void PlayedGame::tap(unsigned long key_sym) {
    kel::test::send_x_key(m_engine->m_renderer.m_window, key_sym, true);
    kel::test::send_x_key(m_engine->m_renderer.m_window, key_sym, false);
}

void PlayedGame::hold(unsigned long key_sym, int frames_held) {
    kel::test::send_x_key(m_engine->m_renderer.m_window, key_sym, true);
    frames(frames_held);
    kel::test::send_x_key(m_engine->m_renderer.m_window, key_sym, false);
    frames(1);
}

void PlayedGame::press_menu_button(std::int32_t index) {
    // At most 12 Downs. For example, at selection 0 in keyboard mode, index 3 takes three Downs;
    // from mouse mode it takes one more. An index the menu lacks ends the loop and fails below.
    for (int i = 0; i < 12 && (m_engine->m_menu_mouse_mode || m_engine->m_menu_selection != index); ++i) {
        tap(XK_Down);
        frames(3);  // polled at the end of the first, down in the second, released in the third
    }
    ASSERT_FALSE(m_engine->m_menu_mouse_mode);
    ASSERT_EQ(m_engine->m_menu_selection, index) << "the menu has no button " << index;
    tap(XK_Return);
    // The frames let the Return press be polled and read, and let any map change it asks for
    // happen.
    frames(4);
}

void PlayedGame::play() {
    press_menu_button(0);
    ASSERT_TRUE(playing()) << "Play did not start the level: player " << (player() != entt::null) << ", paused "
                           << m_engine->m_game_paused << ", buttons "
                           << registry().view<kel::ClickableComponent>().size();
}

void PlayedGame::resize(int width, int height) {
    glfwSetWindowSize(m_engine->m_renderer.m_window, width, height);
    // XSync makes the X server handle the resize before the frames read the window size.
    XSync(glfwGetX11Display(), False);
    frames(3);
}

entt::entity PlayedGame::player() {
    // Returns the first entity with a Player, or null when no level is running.
    for (const entt::entity entity : registry().view<Player>()) return entity;
    return entt::null;
}

bool PlayedGame::playing() {
    // Any clickable button on screen, from any menu, counts as not playing.
    return player() != entt::null && !m_engine->m_game_paused && !m_engine->m_should_close &&
           registry().view<kel::ClickableComponent>().empty();
}

std::size_t PlayedGame::alive(const std::string& name) {
    std::size_t count = 0;
    for (const entt::entity entity : registry().view<kel::NameComponent>()) {
        // Entities marked with DeathComponent still exist until they are destroyed, so they are
        // left out of the count.
        if (!registry().any_of<kel::DeathComponent>(entity) && registry().get<kel::NameComponent>(entity).name == name) {
            ++count;
        }
    }
    return count;
}

}  // namespace vorn::test
