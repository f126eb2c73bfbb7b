#pragma once
// Where the game's files are: the folder holding assets/ and the folder of the map tools,
// found from the working directory and the executable's own place, so that the game runs
// from its checkout (Vorn/ as working directory), from a build folder, or installed under
// a prefix (<prefix>/bin/Vorn, <prefix>/share/vorn/assets, <prefix>/libexec/vorn/qbsp...).
#include <filesystem>
#include <optional>

namespace vorn {

struct GameRoot {
    std::filesystem::path folder;  // holds assets/Game.ini
    bool installed = false;        // found at <prefix>/share/vorn: never written to
};

// The folder of the running executable; empty when it cannot be told.
std::filesystem::path executable_folder();

// The first of: the working directory, the executable's folder, <executable's folder>/../share/vorn
// that holds assets/Game.ini. Nothing when none does.
std::optional<GameRoot> find_game_root(const std::filesystem::path& working_directory,
                                       const std::filesystem::path& executable_folder);

// The first folder holding qbsp of: the checkout's tools/map_compiler beside the game root,
// <executable's folder>/../libexec/vorn, the executable's folder. Nothing when none does.
std::optional<std::filesystem::path> find_map_tools(const std::filesystem::path& game_root,
                                                    const std::filesystem::path& executable_folder);

}  // namespace vorn
