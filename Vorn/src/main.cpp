// Vorn entry point.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "kel/core/log.h"
#include "kel/engine/engine.h"
#include "kel/engine/map_compilation.h"
#include "launch/command_line.h"
#include "launch/frame_limit.h"
#include "launch/game_paths.h"
#include "levels/campaign/campaign.h"
#include "levels/levels.h"
#include "saves/campaign_progress.h"
#include "settings/settings_apply.h"

// Hybrid-graphics drivers read this to run the process on the discrete GPU.
extern "C" {
__attribute__((visibility("default"))) std::int32_t NvOptimusEnablement = 1;
}

namespace {

namespace fs = std::filesystem;

// Works from the game's folder (relative asset paths start there); false when there is none.
bool enter_game_folder(kel::Engine& engine) {
    std::error_code error;
    const fs::path working_directory = fs::current_path(error);
    const fs::path executable = vorn::executable_folder();
    const std::optional<vorn::GameRoot> root = vorn::find_game_root(working_directory, executable);
    if (!root) {
        kel::log_format(kel::LOG_ERROR,
                        "Could not find the game's assets/Game.ini in %s, beside the executable (%s) or in "
                        "its ../share/vorn",
                        working_directory.c_str(), executable.c_str());
        return false;
    }
    if (root->folder != working_directory) {
        fs::current_path(root->folder, error);
        if (error) {
            kel::log_format(kel::LOG_ERROR, "Could not enter the game's folder %s: %s", root->folder.c_str(),
                            error.message().c_str());
            return false;
        }
        kel::log_format(kel::LOG_INFO, "Game folder: %s", root->folder.c_str());
    }
    if (const std::optional<fs::path> tools = vorn::find_map_tools(root->folder, executable)) {
        engine.m_map_tools_dir = tools->string();
    } else {
        kel::log(kel::LOG_WARNING, "The map tools (qbsp, light) were not found: map sources cannot be compiled");
    }
    if (root->installed) engine.m_read_only_folder = root->folder.string();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? fs::path(argv[0]).filename().string() : "Vorn";
    const vorn::CommandLine command_line =
        vorn::parse_command_line(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (!command_line.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), command_line.error.c_str(),
                     vorn::usage_text(program).c_str());
        return 2;
    }
    if (command_line.help) {
        std::fputs(vorn::usage_text(program).c_str(), stdout);
        return 0;
    }
    // Taken from the folder the game was started in, before the game enters its own.
    std::string map;
    if (!command_line.map.empty()) {
        const std::string problem = vorn::map_argument_problem(command_line.map);
        if (!problem.empty()) {
            kel::log(kel::LOG_ERROR, problem);
            return 1;
        }
        std::error_code error;
        map = fs::absolute(command_line.map, error).lexically_normal().string();
    }

    // Large: the engine owns the renderer, world and audio; keep it off the stack.
    static kel::Engine engine;
    if (!enter_game_folder(engine)) return 1;
    // The game's own maps go by the same relative paths as from Game.ini: their entities name
    // archive textures by such paths ("assets/maps/start.wad...").
    if (!map.empty() && kel::path_lies_in(map, ".")) {
        std::error_code error;
        const fs::path relative = fs::relative(map, fs::current_path(error), error);
        if (!error && !relative.empty()) map = relative.generic_string();
    }
    engine.start("assets/Game.ini");
    vorn::choose_campaign_progress_file(!map.empty());
    vorn::install_game(engine);
    // The player's settings file; tests and tools leave it alone and play with the defaults.
    vorn::load_and_apply_settings(engine);
    // Straight into the level, replacing the start-up map's main menu.
    if (!map.empty()) vorn::play_map(engine, map);
    vorn::apply_test_frame_limit(engine);
    engine.run();
    return 0;
}
