#pragma once
// For tests only: VORN_TEST_QUIT_AFTER_FRAMES=N in the environment ends the game after N
// frames, so that a scripted run of the real executable closes by itself. Players never
// set it; the game has no visible option for it.
namespace kel {
class Engine;
}

namespace vorn {

void apply_test_frame_limit(kel::Engine& engine);

}  // namespace vorn
