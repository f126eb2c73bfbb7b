#pragma once
// The real game in a real window (Xvfb in CI), driven by X events as a player's
// keyboard and mouse would send them: the engine started from a Game.ini that
// names the shipped first level, the game's functions installed, and frames run
// as the engine's loop runs them. The player's own settings file is not read.
// Keys are X key symbols (X11/keysym.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "kel/engine/engine.h"
#include "scratch_data_home.h"
#include "support/bsp_writer.h"
#include "support/silent_audio.h"
#include "support/test_paths.h"

namespace vorn::test {

class PlayedGame : public ::testing::Test {
protected:
    static constexpr float kFrameTime = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;

    // Frames as the loop runs them, each followed by the map change it asked for.
    void frames(int count);
    // A press and its release, both before the next event poll; the frame after
    // the poll reads it.
    void tap(unsigned long key_sym);
    // A key held down for the frames, then released.
    void hold(unsigned long key_sym, int frames_held);
    // Keyboard menu navigation: Down until the button with the index is selected
    // (the first Down of a menu in mouse mode only selects the first button), then Enter.
    void press_menu_button(std::int32_t index);
    // From the main menu: Play, then the frames that bring the level in.
    void play();
    // Resizes the window and lets the frames see the new size.
    void resize(int width, int height);
    // After Exit: a new engine started as the game starts, on its main menu.
    void start_again();

    kel::Engine& engine() { return *m_engine; }
    entt::registry& registry() { return m_engine->m_world.m_registry; }
    entt::entity player();
    bool playing();
    // Live (not marked for destruction) UI entities with the name.
    std::size_t alive(const std::string& name);

private:
    void start_engine();

    kel::test::SilentAudio m_audio;
    ScratchDataHome m_data_home;
    std::filesystem::path m_dir;
    std::unique_ptr<kel::test::ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<kel::Engine> m_engine;
};

}  // namespace vorn::test
