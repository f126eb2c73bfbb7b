#pragma once
// The campaign's progress: each level reached is kept in "<save folder>/campaign.sav" with the
// kit it was entered with, and the main menu's Continue starts it again after a restart.
#include <optional>
#include <string>

#include "levels/campaign/campaign.h"

namespace kel {
class Engine;
}  // namespace kel

namespace vorn {

// The progress file in use. Empty, as it starts, keeps no progress: neither read nor written.
// The game names one at start-up unless it was started on a map of its own.
std::string& campaign_progress_file();
// "<folder>/campaign.sav"; empty when there is no folder to save in.
std::string progress_file_in(const std::string& save_folder);
// At start-up: the file in the save folder, or none for a game started on a map of its own
// (which must leave the campaign alone). Warns when there is no folder to save in.
void choose_campaign_progress_file(bool started_on_a_map);

// A level Continue can start: its file as the game loads it, and the kit it was entered with.
struct ContinuePoint {
    std::string map;
    std::optional<CarriedKit> kit;
};

// What a look at the progress file found: a level to continue, or why the file is refused
// (neither when there is no file).
struct ProgressFound {
    std::optional<ContinuePoint> point;
    std::string problem;
};

// Reads the file; its map, relative to the folder of the campaign's first level, follows the
// rules of a level's next map and must exist.
ProgressFound read_campaign_progress(const std::string& file, const std::string& first_level);
// Keeps `level` (a path in the first level's folder or below) and its kit. Returns why it
// could not (empty on success); the old file then stays as it was.
std::string write_campaign_progress(const std::string& file, const std::string& first_level,
                                    const std::string& level, const std::optional<CarriedKit>& kit);

// A level has begun: keeps it with level_start_kit(). A failure is logged and shown.
void save_level_reached(kel::Engine& engine);
// Reads the progress file for the main menu: Continue's level, or nothing. Returns why a file
// is refused (also logged), empty otherwise or when the last look refused the same file,
// unchanged since; the file is left as it is.
std::string look_for_campaign_progress(kel::Engine& engine);
// What the last look found.
const std::optional<ContinuePoint>& continue_point();
// Whether starting a new campaign would replace progress beyond a fresh first level.
bool new_campaign_loses_progress(kel::Engine& engine);
// The Continue button: the level of the last look, with its kit.
void continue_campaign(kel::Engine& engine);

}  // namespace vorn
