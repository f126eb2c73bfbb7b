/*
 * Turns a QuickSave into the text of a quick save file and back. quick_save_text writes the header
 * line, the map lines, the player's lines with his kit block, the entry kit and then one line per
 * thing in the level. read_quick_save checks the header, then reads each line by its first word:
 * kit blocks are gathered up to "end" and handed to read_kit_lines, and every other key goes to
 * its reader in line_readers. Readers take values through SaveWords, which range-checks each word.
 * The first bad line or a missing required record refuses the whole text, so a caller never gets a
 * half-read save.
 */
#include "saves/quick_save_file.h"

#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "saves/kit_record.h"
#include "saves/save_words.h"

namespace vorn {
namespace {

constexpr const char* kHeader = "vorn-quick-save";
// Bound for every whole number read here; health and a turret's or chaser's health may also go
// down to its negative.
constexpr std::int32_t kLargest = 1000000;
// With 9 kinds, an item's type is read as 0 to 8 and a chaser's drop type as -1 to 8.
constexpr std::int32_t kItemTypes = 9;
constexpr std::int32_t kGunTypes = 2;
constexpr std::int32_t kSpriteFrames = 64;
// More of any one kind of record than this is damage, not a level.
constexpr std::size_t kMostRecords = 100000;

// SaveWords::flag reads back only the words "0" and "1".
std::string flag_text(bool value) { return value ? "1" : "0"; }

// Entity names go into the file as one word.
std::string one_word(std::string name) {
    for (char& c : name) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = '_';
    }
    // An empty name would leave no word, and the reader's word() would then take the first word of
    // the path; "big fan" goes out as "big_fan".
    return name.empty() ? std::string("sound") : name;
}

void write_player(std::ostringstream& out, const SavedPlayer& player) {
    out << "player_position " << vec3_text(player.position) << "\n";
    out << "player_velocity " << vec3_text(player.velocity) << "\n";
    out << "player_body " << quat_text(player.body) << "\n";
    out << "player_view " << quat_text(player.view) << "\n";
    out << "player_health " << player.health << "\n";
    out << "player_keys " << player.default_keys << " " << player.boss_keys << "\n";
    // Only a line that is exactly "end" closes the block when it is read back.
    out << "player_kit\n" << kit_lines(player.kit) << "end\n";
}

// The reader does not depend on this order; it only needs each line's first word.
void write_things(std::ostringstream& out, const LevelState& level) {
    for (const SavedTurret& t : level.turrets) {
        out << "turret " << vec3_text(t.position) << " " << quat_text(t.aim) << " " << t.health << " "
            << static_cast<std::int32_t>(t.state) << " " << decimal_text(t.alert_timer) << " "
            << decimal_text(t.fire_timer) << " " << vec3_text(t.sweep_direction) << "\n";
    }
    for (const SavedChaser& c : level.chasers) {
        out << "chaser " << vec3_text(c.position) << " " << c.health << " " << static_cast<std::int32_t>(c.state)
            << " " << decimal_text(c.attack_timer) << " " << decimal_text(c.frame_timer) << " " << c.frame << " "
            << flag_text(c.has_drop) << " " << flag_text(c.random_drop) << " " << c.drop_type << "\n";
    }
    for (const SavedItem& i : level.items) {
        out << "item " << i.item_type << " " << i.amount << " " << vec3_text(i.position) << " "
            << vec3_text(i.hover.base) << " " << decimal_text(i.hover.time) << "\n";
    }
    for (const SavedGun& g : level.guns) {
        out << "gun_pickup " << g.gun_type << " " << vec3_text(g.position) << " " << quat_text(g.rotation) << " "
            << vec3_text(g.hover.base) << " " << decimal_text(g.hover.time) << "\n";
    }
    for (const SavedDoor& d : level.doors) {
        out << "door " << vec3_text(d.closed_position) << " " << vec3_text(d.position) << " " << flag_text(d.locked)
            << " " << flag_text(d.is_open) << " " << flag_text(d.can_play_open_sound) << "\n";
    }
    // Fog is optional and written at most once; a fog line read back replaces any earlier one.
    if (level.fog) out << "fog " << vec3_text(level.fog->colour) << " " << decimal_text(level.fog->distance) << "\n";
    for (const SavedSound& s : level.sounds) {
        out << "sound " << static_cast<std::int32_t>(s.mode) << " " << decimal_text(s.volume) << " "
            << vec3_text(s.position) << " " << one_word(s.name) << " " << s.path << "\n";
    }
}

// One reader per record kind; false when the line's words do not fit.
using LineReader = std::function<bool(SaveWords&, QuickSave&)>;

// Built once, on first use. The key is a line's first word; the caller also requires done()
// afterwards, so a line with extra words is refused even when its reader succeeds.
const std::map<std::string, LineReader>& line_readers() {
    static const std::map<std::string, LineReader> readers = {
        {"map", [](SaveWords& w, QuickSave& s) { return w.rest(s.map); }},
        {"map_digest", [](SaveWords& w, QuickSave& s) { return w.word(s.map_digest); }},
        {"player_position", [](SaveWords& w, QuickSave& s) { return w.vec3(s.level.player.position); }},
        {"player_velocity", [](SaveWords& w, QuickSave& s) { return w.vec3(s.level.player.velocity); }},
        {"player_body", [](SaveWords& w, QuickSave& s) { return w.quat(s.level.player.body); }},
        {"player_view", [](SaveWords& w, QuickSave& s) { return w.quat(s.level.player.view); }},
        // Saves are made only while the player lives.
        {"player_health", [](SaveWords& w, QuickSave& s) { return w.number(s.level.player.health, 1, kLargest); }},
        {"player_keys",
         [](SaveWords& w, QuickSave& s) {
             return w.number(s.level.player.default_keys, 0, kLargest) &&
                    w.number(s.level.player.boss_keys, 0, kLargest);
         }},
        {"turret",
         [](SaveWords& w, QuickSave& s) {
             SavedTurret t;
             std::int32_t state = 0;
             const bool ok = w.vec3(t.position) && w.quat(t.aim) && w.number(t.health, -kLargest, kLargest) &&
                             w.number(state, 0, 1) && w.decimal(t.alert_timer) && w.decimal(t.fire_timer) &&
                             w.vec3(t.sweep_direction);
             // The number was limited to 0..1 above, so a line that reads cleanly only casts a
             // value in that range.
             t.state = static_cast<TurretState>(state);
             s.level.turrets.push_back(t);
             return ok;
         }},
        {"chaser",
         [](SaveWords& w, QuickSave& s) {
             SavedChaser c;
             std::int32_t state = 0;
             const bool ok = w.vec3(c.position) && w.number(c.health, -kLargest, kLargest) &&
                             w.number(state, 0, 2) && w.decimal(c.attack_timer) && w.decimal(c.frame_timer) &&
                             w.number(c.frame, 0, kSpriteFrames) && w.flag(c.has_drop) && w.flag(c.random_drop) &&
                             w.number(c.drop_type, -1, kItemTypes - 1);
             c.state = static_cast<ChaserState>(state);
             s.level.chasers.push_back(c);
             return ok;
         }},
        {"item",
         [](SaveWords& w, QuickSave& s) {
             SavedItem i;
             const bool ok = w.number(i.item_type, 0, kItemTypes - 1) && w.number(i.amount, 0, kLargest) &&
                             w.vec3(i.position) && w.vec3(i.hover.base) && w.decimal(i.hover.time);
             s.level.items.push_back(i);
             return ok;
         }},
        {"gun_pickup",
         [](SaveWords& w, QuickSave& s) {
             SavedGun g;
             const bool ok = w.number(g.gun_type, 0, kGunTypes - 1) && w.vec3(g.position) && w.quat(g.rotation) &&
                             w.vec3(g.hover.base) && w.decimal(g.hover.time);
             s.level.guns.push_back(g);
             return ok;
         }},
        {"door",
         [](SaveWords& w, QuickSave& s) {
             SavedDoor d;
             const bool ok = w.vec3(d.closed_position) && w.vec3(d.position) && w.flag(d.locked) &&
                             w.flag(d.is_open) && w.flag(d.can_play_open_sound);
             s.level.doors.push_back(d);
             return ok;
         }},
        {"fog",
         [](SaveWords& w, QuickSave& s) {
             SavedFog fog;
             // A fog distance of zero or below makes the line damaged.
             const bool ok = w.vec3(fog.colour) && w.decimal(fog.distance) && fog.distance > 0.0f;
             s.level.fog = fog;
             return ok;
         }},
        {"sound",
         [](SaveWords& w, QuickSave& s) {
             SavedSound sound;
             std::int32_t mode = 0;
             // The name is taken as one word and the path as the rest of the line, so a path may
             // hold spaces while the name may not.
             const bool ok = w.number(mode, 2, 3) && w.decimal(sound.volume) && sound.volume >= 0.0f &&
                             w.vec3(sound.position) && w.word(sound.name) && w.rest(sound.path);
             sound.mode = static_cast<kel::AudioMode>(mode);
             s.level.sounds.push_back(sound);
             return ok;
         }},
    };
    return readers;
}

// Records that every save has exactly once.
const std::set<std::string>& required_records() {
    // The two kit blocks are listed too, so a second player_kit or entry_kit block is refused like
    // any doubled line.
    static const std::set<std::string> required = {"map",         "map_digest",    "player_position",
                                                   "player_velocity", "player_body", "player_view",
                                                   "player_health", "player_keys", "player_kit",
                                                   "entry_kit"};
    return required;
}

// Fog is left out of this count; there is only one fog.
std::size_t record_count(const QuickSave& save) {
    const LevelState& level = save.level;
    return level.turrets.size() + level.chasers.size() + level.items.size() + level.guns.size() +
           level.doors.size() + level.sounds.size();
}

// Returns nothing, so that a call site can write "return refuse(...)".
std::optional<QuickSave> refuse(QuickSaveProblem& problem, std::string message) {
    problem.message = std::move(message);
    return std::nullopt;
}

// The header line: its version, or the problem.
bool read_header(const std::string& line, QuickSaveProblem& problem) {
    // Checked in order: the name, then a well-formed version with nothing after it, then whether
    // it equals ours. Only the last case sets other_version.
    SaveWords words(line);
    std::string name;
    if (!words.word(name) || name != kHeader) {
        problem.message = "it is not a quick save";
        return false;
    }
    std::int32_t version = 0;
    if (!words.number(version, 0, kLargest) || !words.done()) {
        problem.message = "its version line is damaged";
        return false;
    }
    // For "vorn-quick-save 2" the message cites save version 2 against kQuickSaveVersion; a
    // negative or word version reads as damaged instead.
    if (version != kQuickSaveVersion) {
        problem.other_version = true;
        problem.message = "it was written by another version of the game (save version " + std::to_string(version) +
                          ", this game reads " + std::to_string(kQuickSaveVersion) + ")";
        return false;
    }
    return true;
}

}  // namespace

std::string quick_save_text(const QuickSave& save) {
    std::ostringstream out;
    // The reader takes the first line as the header, so it must come first.
    out << kHeader << " " << kQuickSaveVersion << "\n";
    out << "map " << save.map << "\n";
    out << "map_digest " << save.map_digest << "\n";
    write_player(out, save.level.player);
    if (save.level.entry_kit) {
        out << "entry_kit\n" << kit_lines(*save.level.entry_kit) << "end\n";
    } else {
        // A level entered without kit gets a one-line record instead of a block.
        out << "entry_kit none\n";
    }
    write_things(out, save.level);
    return out.str();
}

std::optional<QuickSave> read_quick_save(std::string_view text, QuickSaveProblem& problem) {
    std::istringstream lines{std::string(text)};
    std::string line;
    // An empty text has no header line.
    if (!std::getline(lines, line)) return refuse(problem, "it is not a quick save");
    if (!read_header(line, problem)) return std::nullopt;

    QuickSave save;
    std::set<std::string> seen;
    std::size_t number = 1;
    while (std::getline(lines, line)) {
        ++number;
        SaveWords words(line);
        std::string key;
        if (!words.word(key)) continue;  // blank lines are allowed
        // Long lines are cut to their first 80 characters in messages.
        const std::string where = "line " + std::to_string(number) + " ('" + line.substr(0, 80) + "')";
        // The key is marked as seen before kit handling, so "entry_kit none" twice is refused as
        // well.
        if (required_records().count(key) && !seen.insert(key).second) {
            return refuse(problem, where + " repeats a record that a save has once");
        }
        if (key == "player_kit" || key == "entry_kit") {
            std::string rest;
            // A word after entry_kit must be exactly "none", with nothing after it; with no word,
            // a block follows.
            if (key == "entry_kit" && words.word(rest)) {
                if (rest != "none" || !words.done()) return refuse(problem, where + " is damaged");
                continue;
            }
            std::string block;
            bool closed = false;
            // Gathers the raw lines up to the closing "end"; this loop does not check them, and
            // read_kit_lines judges the block.
            while (!closed && std::getline(lines, line)) {
                ++number;
                closed = line == "end";
                if (!closed) block += line + "\n";
            }
            if (!closed) return refuse(problem, "the " + key + " block is not closed by 'end'");
            std::string error;
            std::optional<CarriedKit> kit = read_kit_lines(block, error);
            if (!kit) return refuse(problem, "the " + key + " block is damaged: " + error);
            if (key == "player_kit") {
                save.level.player.kit = *kit;
            } else {
                save.level.entry_kit = kit;
            }
            continue;
        }
        // player_kit and entry_kit were handled above, so they never reach this lookup.
        const auto reader = line_readers().find(key);
        if (reader == line_readers().end()) return refuse(problem, where + " is no record of a quick save");
        if (!reader->second(words, save) || !words.done()) return refuse(problem, where + " is damaged");
        // Checked after every line, so reading stops as soon as the turrets, chasers, items, guns,
        // doors and sounds together pass 100000.
        if (record_count(save) > kMostRecords) return refuse(problem, "it lists more things than a level holds");
    }
    // The set is iterated in sorted order, so when several records are missing the first
    // alphabetically is named, e.g. "entry_kit" before "map".
    for (const std::string& key : required_records()) {
        if (!seen.count(key)) return refuse(problem, "it lacks its '" + key + "' record");
    }
    return save;
}

}  // namespace vorn
