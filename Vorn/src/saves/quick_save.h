#pragma once
// Quick save and quick load: F5 writes the running level's state to quick.sav in the
// save folder, F9 reads it back, starting the level it names. Problems (nothing to
// save, a damaged file, another version, a level gone) are logged and shown in the
// notice strip; the game goes on.
#include <string>

namespace kel {
class Engine;
}

namespace vorn {

// <save folder>/quick.sav; empty when there is no save folder.
std::string quick_save_path();
bool quick_save_exists();

// F5 (during play: not paused, no screen with buttons up, the player alive) and F9
// (whenever a level runs, over its pause and game-over screens too). Read every frame.
void quick_save_keys(kel::Engine& engine);

// Saves the running level to `path`; false, with the reason shown, when it cannot.
bool quick_save(kel::Engine& engine, const std::string& path);
// Reads the save at `path` and starts its level; the saved state goes into the level
// at its first tick (finish_quick_load). False, with the reason shown, when refused.
bool quick_load(kel::Engine& engine, const std::string& path);
// The Load buttons' action: quick_load of the quick save.
void load_quick_save(kel::Engine& engine);
// First in the level's tick: puts a loaded save into the level just started from its
// map. Does nothing when no load is under way, or its map did not come up.
void finish_quick_load(kel::Engine& engine);

}  // namespace vorn
