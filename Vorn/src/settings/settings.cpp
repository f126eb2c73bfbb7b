// Reading, clamping and writing the player's settings file.
#include "settings/settings.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "kel/core/log.h"
#include "kel/platform/ini_file.h"
#include "launch/user_folders.h"
#include "settings/replace_file.h"

namespace vorn {
namespace {

// Name of the one section that save_settings writes and that load_settings reads from the player's
// file. Keys in any other section of that file are ignored.
constexpr std::string_view kSection = "Settings";

// Ties a key name in the file to an integer member of Settings and to the range
// read_settings_section clamps it to. The same table drives both reading and writing, so a key
// added here is both loaded and saved.
struct IntKey {
    const char* name;
    std::int32_t Settings::*field;
    SettingRange range;
};

// The same pairing for on/off members, which the file holds as 0 or 1.
struct BoolKey {
    const char* name;
    bool Settings::*field;
};

// Table order is the order in which save_settings writes the keys.
constexpr IntKey kIntKeys[] = {
    {"mouse_sensitivity", &Settings::mouse_sensitivity, kSensitivityRange},
    {"gamepad_sensitivity", &Settings::gamepad_sensitivity, kSensitivityRange},
    {"field_of_view", &Settings::field_of_view, kFieldOfViewRange},
    {"master_volume", &Settings::master_volume, kVolumeRange},
    {"music_volume", &Settings::music_volume, kVolumeRange},
    {"effects_volume", &Settings::effects_volume, kVolumeRange},
    {"picture_height", &Settings::picture_height, kPictureHeightRange},
};

constexpr BoolKey kBoolKeys[] = {
    {"invert_look", &Settings::invert_look},
    {"fullscreen", &Settings::fullscreen},
    {"vsync", &Settings::vsync},
    {"show_frame_rate", &Settings::show_frame_rate},
    {"reload_on_save", &Settings::reload_on_save},
};

// Strips spaces, tabs and the carriage return that a Windows line ending leaves after getline, so
// "  vsync = 1\r" becomes "vsync = 1". A line of only those characters gives an empty string.
std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// INI text is blank lines, comments, [sections] and key = value lines; anything
// else (or a NUL byte) means the file was damaged or is not a settings file.
bool looks_like_ini(const std::string& bytes) {
    if (bytes.find('\0') != std::string::npos) return false;
    std::istringstream lines(bytes);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string text = trim(line);
        if (text.empty() || text[0] == ';' || text[0] == '#') continue;
        // A bracketed line counts as a section whatever its name.
        if (text.front() == '[' && text.back() == ']') continue;
        const auto equals = text.find('=');
        // A line with no '=' ("vsync 1") or one starting with it ("= 1") is not INI, and a single
        // such line rejects the whole file.
        if (equals == std::string::npos || equals == 0) return false;
    }
    return true;
}

// A warning reads, for example, Settings assets/Game.ini: vsync "2" is neither 0 nor 1; keeping 0.
void warn(const std::string& source, const char* key, const std::string& problem) {
    kel::log_format(kel::LOG_WARNING, "Settings %s: %s %s", source.c_str(), key, problem.c_str());
}

}  // namespace

// Only keys in the two tables are looked up, so unknown keys are ignored. `base` is taken by value
// and returned changed, so the caller's copy stays as it was.
Settings read_settings_section(const kel::IniSection& section, Settings base, const std::string& source) {
    for (const IntKey& key : kIntKeys) {
        const std::string* text = section.find(key.name);
        if (text == nullptr) continue;
        const std::optional<int> value = kel::parse_ini_int(*text);
        if (!value) {
            warn(source, key.name, "\"" + *text + "\" is not a number; keeping " + std::to_string(base.*key.field));
            continue;
        }
        // Example: field_of_view = 150 becomes 120, the top of kFieldOfViewRange, with a warning
        // naming both 150 and 120.
        const std::int32_t clamped = std::clamp<std::int32_t>(*value, key.range.min, key.range.max);
        if (clamped != *value) warn(source, key.name, std::to_string(*value) + " is out of range; using " + std::to_string(clamped));
        base.*key.field = clamped;
    }
    for (const BoolKey& key : kBoolKeys) {
        const std::string* text = section.find(key.name);
        if (text == nullptr) continue;
        const std::optional<int> value = kel::parse_ini_int(*text);
        // Anything other than exactly 0 or 1, such as "2" or "yes", keeps the base value.
        if (!value || (*value != 0 && *value != 1)) {
            warn(source, key.name, "\"" + *text + "\" is neither 0 nor 1; keeping " + std::to_string(int(base.*key.field)));
            continue;
        }
        base.*key.field = *value == 1;
    }
    return base;
}

Settings load_settings(const kel::IniSection& defaults, const std::string& user_path) {
    // Game.ini's values go through the same checks over the struct's built-in defaults, and their
    // warnings name that file.
    const Settings base = read_settings_section(defaults, Settings{}, "assets/Game.ini");
    if (user_path.empty()) return base;
    std::error_code error;
    // The error_code overload returns false instead of throwing when the check itself fails, so a
    // folder that cannot be examined is treated like a missing file.
    if (!std::filesystem::exists(user_path, error)) return base;

    std::ifstream file(user_path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    // The whole file is checked before parsing, so a damaged file gives the defaults alone rather
    // than a mixture of its values and the defaults.
    if (!file || !looks_like_ini(bytes.str())) {
        kel::log_format(kel::LOG_WARNING, "Settings file %s is damaged; using the default settings", user_path.c_str());
        return base;
    }
    kel::IniStructure ini;
    kel::parse_ini_text(bytes.str(), ini);
    const kel::IniSection* section = ini.find(kSection);
    // A valid file without a [Settings] section also gives the defaults.
    return section ? read_settings_section(*section, base, user_path) : base;
}

bool save_settings(const Settings& settings, const std::string& path) {
    if (path.empty()) return false;
    std::ostringstream text;
    text << "; Vorn settings, written by the game's settings screen.\n[" << kSection << "]\n";
    // Keys are written in table order with the current values. Booleans are written as 1 or 0, the
    // only forms read_settings_section accepts back.
    for (const IntKey& key : kIntKeys) text << key.name << " = " << settings.*key.field << "\n";
    for (const BoolKey& key : kBoolKeys) text << key.name << " = " << (settings.*key.field ? 1 : 0) << "\n";

    // A non-empty result from replace_file is the reason the write failed.
    const std::string failure = replace_file(path, text.str());
    if (!failure.empty()) {
        kel::log_format(kel::LOG_ERROR, "Could not save the settings to %s (%s); the previous file is kept",
                        path.c_str(), failure.c_str());
        return false;
    }
    return true;
}

std::string default_settings_path() { return user_folder("XDG_CONFIG_HOME", ".config", "vorn/settings.ini"); }

}  // namespace vorn
