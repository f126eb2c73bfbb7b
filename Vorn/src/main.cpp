// Vorn entry point.
#include <cstdint>

#include "kel/engine/engine.h"
#include "levels/levels.h"
#include "settings/settings_apply.h"

// Hybrid-graphics drivers read this to run the process on the discrete GPU.
extern "C" {
__attribute__((visibility("default"))) std::int32_t NvOptimusEnablement = 1;
}

int main() {
    // Large: the engine owns the renderer, world and audio; keep it off the stack.
    static kel::Engine engine;
    engine.start("assets/Game.ini");
    vorn::install_game(engine);
    // The player's settings file; tests and tools leave it alone and play with the defaults.
    vorn::load_and_apply_settings(engine);
    engine.run();
    return 0;
}
