#pragma once
// The quick save file: a text of one record a line. The first line, "vorn-quick-save
// <version>", says how to read the rest; "map" names the level's compiled map relative
// to the game's map folder and "map_digest" fingerprints that file, so that a save of a
// map rebuilt since can be told apart. The player's and the entry kits are blocks of
// kit lines closed by "end"; every other record is a line of its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "saves/level_state.h"

namespace vorn {

inline constexpr std::int32_t kQuickSaveVersion = 1;

struct QuickSave {
    std::string map;         // relative to the game's map folder, as a level end's next_map
    std::string map_digest;  // file_digest of the compiled map
    LevelState level;
};

std::string quick_save_text(const QuickSave& save);

// Why a text could not be read: another version, or damage (with the line).
struct QuickSaveProblem {
    bool other_version = false;
    std::string message;
};

// The save in the text, or nothing with the problem set. Every value is checked for
// range, so that no damaged file puts a half-read state into a level.
std::optional<QuickSave> read_quick_save(std::string_view text, QuickSaveProblem& problem);

}  // namespace vorn
