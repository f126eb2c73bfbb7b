/*
 * Finds the folder holding assets/Game.ini and the folder holding qbsp by probing fixed paths
 * relative to the working directory and the executable. Every probe uses an error_code overload,
 * so a missing or unreadable path counts as absent rather than throwing. The checkout's tools are
 * looked for beside the root folder found first.
 */
#include "launch/game_paths.h"

#include <array>
#include <system_error>

namespace vorn {
namespace {

namespace fs = std::filesystem;

bool is_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Symbolic links resolved: a build folder may link its assets/ to the checkout's, and
// the tools are then found beside the real one.
fs::path resolved(const fs::path& path) {
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    // When canonical fails, the path is only tidied lexically.
    return error ? path.lexically_normal() : real;
}

}  // namespace

fs::path executable_folder() {
    std::error_code error;
    // When /proc/self/exe cannot be read, the folder is empty and callers skip every
    // executable-relative candidate.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : executable.parent_path();
}

std::optional<GameRoot> find_game_root(const fs::path& working_directory, const fs::path& executable_folder) {
    const fs::path installed = executable_folder.empty() ? fs::path() : executable_folder / "../share/vorn";
    const auto at_installed_place = [&installed](const fs::path& folder) {
        std::error_code error;
        return !installed.empty() && fs::equivalent(folder, installed, error);
    };
    if (is_file(working_directory / "assets/Game.ini")) {
        // Started inside the installed folder: still the installed game.
        return GameRoot{working_directory, at_installed_place(working_directory)};
    }
    if (executable_folder.empty()) return std::nullopt;
    if (is_file(executable_folder / "assets/Game.ini")) {
        // Resolving assets/ rather than the folder follows a linked assets/ to its real parent.
        return GameRoot{resolved(executable_folder / "assets").parent_path(), false};
    }
    if (is_file(installed / "assets/Game.ini")) return GameRoot{resolved(installed), true};
    return std::nullopt;
}

std::optional<fs::path> find_map_tools(const fs::path& game_root, const fs::path& executable_folder) {
    // Only the checkout candidate is tried when the executable folder is unknown.
    std::array<fs::path, 3> candidates{game_root / "../tools/map_compiler", fs::path(), fs::path()};
    if (!executable_folder.empty()) {
        candidates[1] = executable_folder / "../libexec/vorn";
        candidates[2] = executable_folder;
    }
    for (const fs::path& folder : candidates) {
        if (!folder.empty() && is_file(folder / "qbsp")) return resolved(folder);
    }
    return std::nullopt;
}

}  // namespace vorn
