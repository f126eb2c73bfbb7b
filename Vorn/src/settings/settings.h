#pragma once
// The player's settings: look, field of view, volumes and picture. Defaults come
// from the [Settings] section of assets/Game.ini; the player's own file
// ($XDG_CONFIG_HOME/vorn/settings.ini, or ~/.config/vorn/settings.ini) is read over
// them. Every value is clamped to its range when read.
#include <cstdint>
#include <string>

namespace kel {
class IniSection;
}  // namespace kel

namespace vorn {

struct Settings {
    std::int32_t mouse_sensitivity = 100;    // percent of the controller's look speed
    std::int32_t gamepad_sensitivity = 100;  // percent, right stick
    bool invert_look = false;                // vertical look inverted
    std::int32_t field_of_view = 80;         // vertical, degrees
    std::int32_t master_volume = 100;        // percent
    std::int32_t music_volume = 100;
    std::int32_t effects_volume = 100;
    std::int32_t picture_height = 360;       // internal picture lines: about 240, 360 or 480
    bool fullscreen = false;
    bool vsync = false;
    bool show_frame_rate = false;
    bool reload_on_save = true;              // a running level is rebuilt when its source is saved

    bool operator==(const Settings&) const = default;
};

// Ranges the values are clamped to.
struct SettingRange {
    std::int32_t min;
    std::int32_t max;
};
inline constexpr SettingRange kSensitivityRange{10, 400};
inline constexpr SettingRange kFieldOfViewRange{50, 120};
inline constexpr SettingRange kVolumeRange{0, 100};
inline constexpr SettingRange kPictureHeightRange{200, 600};

// Reads the section's known keys over `base`. A value that is not a number keeps the
// base value; one out of range is clamped. Both log a warning naming `source`.
Settings read_settings_section(const kel::IniSection& section, Settings base, const std::string& source);

// The defaults, then the user's file over them. A missing file gives the defaults
// quietly; a damaged one (unreadable, binary, or with lines that are not INI) gives
// the defaults with a warning.
Settings load_settings(const kel::IniSection& defaults, const std::string& user_path);

// Writes the file (and its folder) through a temporary file renamed over the old
// one; false with a logged error when that fails, the old file then left whole.
// False without a message for an empty path (no folder to keep settings in).
bool save_settings(const Settings& settings, const std::string& path);

// $XDG_CONFIG_HOME/vorn/settings.ini, or $HOME/.config/vorn/settings.ini; empty
// when neither variable gives an absolute folder.
std::string default_settings_path();

}  // namespace vorn
