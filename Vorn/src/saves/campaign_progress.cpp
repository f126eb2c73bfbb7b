/*
 * Keeps the level a campaign has reached in a small text file and offers it back to the main menu.
 * choose_campaign_progress_file sets the shared file name once at start-up. save_level_reached
 * writes the file each time a level begins, storing the level relative to the first level's
 * folder. look_for_campaign_progress reads and checks the file and keeps what it found in
 * last_point. continue_point, new_campaign_loses_progress and continue_campaign only read that
 * stored result, so a look must come before Continue can start anything.
 */
#include "saves/campaign_progress.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kel/core/log.h"
#include "kel/engine/engine.h"
#include "kel/world/world.h"
#include "levels/levels.h"
#include "saves/progress_record.h"
#include "saves/save_folder.h"
#include "settings/replace_file.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Far more than any progress file needs: a larger file is not read into memory.
constexpr std::uintmax_t kLargestFile = 64 * 1024;

// Filled only by look_for_campaign_progress and read by the Continue functions. It is empty until
// a look finds a level that can be continued.
std::optional<ContinuePoint>& last_point() {
    static std::optional<ContinuePoint> point;
    return point;
}

// A refusal carries no point, so Continue has nothing to start, and the message names the file.
ProgressFound refused(const std::string& file, const std::string& reason) {
    return {std::nullopt, "The saved campaign " + file + " cannot be continued: " + reason};
}

// Compares the paths as text after dropping "." steps, resolvable ".." steps and doubled
// separators, without reading the disk. For example, "maps/./a.map" equals "maps/a.map".
bool same_file_name(const std::string& a, const std::string& b) {
    return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

}  // namespace

std::string& campaign_progress_file() {
    static std::string file;
    return file;
}

std::string progress_file_in(const std::string& save_folder) {
    // For example, "saves" gives "saves/campaign.sav".
    return save_folder.empty() ? std::string() : save_folder + "/campaign.sav";
}

void choose_campaign_progress_file(bool started_on_a_map) {
    // A game started on a map gets an empty name, which turns off both reading and writing.
    campaign_progress_file() = started_on_a_map ? std::string() : progress_file_in(default_save_folder());
    if (!started_on_a_map && campaign_progress_file().empty()) {
        kel::log(kel::LOG_WARNING, "Neither XDG_DATA_HOME nor HOME names a folder: the campaign's progress is not kept");
    }
}

ProgressFound read_campaign_progress(const std::string& file, const std::string& first_level) {
    std::error_code error;
    // A missing file, or one whose presence cannot be checked, gives neither a point nor a
    // problem. The menu then simply has nothing to continue.
    if (!fs::exists(file, error)) return {};
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) return refused(file, "it cannot be read (" + error.message() + ")");
    if (size > kLargestFile) return refused(file, "it is far too large to be one");
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Checks the stream after copying the whole file into the string, so a read that failed part
    // way is refused rather than parsed.
    if (!in) return refused(file, "it cannot be read");

    std::string reason;
    const std::optional<CampaignProgress> progress = read_progress_text(text.str(), reason);
    if (!progress) return refused(file, reason);
    // The stored map is relative to the first level's folder. resolve_next_map checks it by the
    // same rules as a level's next map, and its path is then put into the form play_map loads.
    const MapChoice choice = resolve_next_map(first_level, progress->map);
    if (!choice.error.empty()) {
        return refused(file, "its level \"" + progress->map +
                                 "\" is not a map in the folder of the campaign's first level");
    }
    const std::string map = loadable_map_form(choice.path);
    // A level deleted or renamed since the save is refused here, rather than failing when Continue
    // starts it.
    if (!fs::is_regular_file(map, error)) return refused(file, "its level " + map + " no longer exists");
    return {ContinuePoint{map, progress->kit}, {}};
}

std::string write_campaign_progress(const std::string& file, const std::string& first_level,
                                    const std::string& level, const std::optional<CarriedKit>& kit) {
    // For example, a first level "maps/e1/start.map" gives the folder "maps/e1". A level
    // "maps/e1/b/two.map" is then stored as "b/two.map".
    const fs::path folder = fs::path(first_level).lexically_normal().parent_path();
    const fs::path relative = fs::path(level).lexically_normal().lexically_relative(folder);
    // "maps/other.map" becomes "../other.map" and is refused. An empty result means
    // lexically_relative could not relate the two paths, for example one absolute and one
    // relative.
    if (relative.empty() || *relative.begin() == "..") {
        return "the level " + level + " lies outside the folder of the campaign's first level";
    }
    // generic_string writes the path with '/' separators on every platform.
    return replace_file(file, progress_text({relative.generic_string(), kit}));
}

void save_level_reached(kel::Engine& engine) {
    const std::string& file = campaign_progress_file();
    // No file was chosen, as for a game started on a map, so nothing is recorded.
    if (file.empty()) return;
    const std::string problem = write_campaign_progress(file, first_level_map(engine),
                                                        engine.m_world.current_map_path(), level_start_kit());
    if (problem.empty()) return;
    const std::string message = "The campaign's progress was not saved: " + problem;
    kel::log(kel::LOG_ERROR, message);
    show_notice(engine.m_world, message);
}

std::string look_for_campaign_progress(kel::Engine& engine) {
    // The menu is built again after each level and screen: the refusal of a file already
    // reported, unchanged since, stays quiet.
    static std::string reported;
    // Reset before reading, so a missing or refused file leaves Continue with nothing rather than
    // with an older point.
    last_point().reset();
    const std::string& file = campaign_progress_file();
    ProgressFound found = file.empty() ? ProgressFound{} : read_campaign_progress(file, first_level_map(engine));
    last_point() = std::move(found.point);
    std::string refusal;
    if (!found.problem.empty()) {
        std::error_code error;
        const auto size = fs::file_size(file, error);
        const auto written = fs::last_write_time(file, error).time_since_epoch().count();
        // The key joins the message with the file's size and write time. The same refusal of a
        // file edited since therefore counts as new and is reported again. A clean look leaves the
        // key empty, so a later refusal is reported too.
        refusal = found.problem + '\n' + std::to_string(size) + ' ' + std::to_string(written);
    }
    if (refusal == reported) return {};
    reported = refusal;
    if (!found.problem.empty()) kel::log(kel::LOG_ERROR, found.problem);
    return found.problem;
}

const std::optional<ContinuePoint>& continue_point() { return last_point(); }

bool new_campaign_loses_progress(kel::Engine& engine) {
    const std::optional<ContinuePoint>& point = last_point();
    // True only when a point exists and it either carries a kit or is some level other than the
    // first one.
    return point && (point->kit || !same_file_name(point->map, first_level_map(engine)));
}

void continue_campaign(kel::Engine& engine) {
    const std::optional<ContinuePoint> point = last_point();
    if (!point) return;  // greyed: nothing to continue
    kel::log_format(kel::LOG_INFO, "Continuing the campaign: %s", point->map.c_str());
    // level_start_kit is set before play_map, so the level is entered with the saved kit.
    level_start_kit() = point->kit;
    play_map(engine, point->map);
}

}  // namespace vorn
