// The player's settings: the file's round trip and its damage, the ranges, and the
// settings screen changing, showing, applying and saving a value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "file_size_cap.h"
#include "game_fixture.h"
#include "kel/ecs/systems.h"
#include "kel/ecs/systems/look_settings.h"
#include "kel/graphics/internal_resolution.h"
#include "kel/graphics/renderer.h"
#include "kel/platform/ini_file.h"
#include "kel/sound/volume_mix.h"
#include "levels/levels.h"
#include "file_size_cap.h"
#include "settings/settings.h"
#include "settings/settings_apply.h"
#include "settings/settings_menu.h"
#include "support/log_capture.h"
#include "support/temp_file.h"

namespace vorn {
namespace {

// Parses a whole INI text and hands back its "settings" section, so a test can build the game's
// defaults, or a single line to read, from a string instead of from a file.
kel::IniSection section_of(const std::string& text) {
    kel::IniStructure ini;
    kel::parse_ini_text(text, ini);
    return ini["settings"];
}

// Sets twelve fields at once; the round-trip tests compare the whole struct, so any field that
// saving or loading drops or changes shows up as a mismatch.
Settings unusual_settings() {
    Settings s;
    s.mouse_sensitivity = 175;
    s.gamepad_sensitivity = 40;
    s.invert_look = true;
    s.field_of_view = 105;
    s.master_volume = 30;
    s.music_volume = 0;
    s.effects_volume = 90;
    s.picture_height = 240;
    s.fullscreen = true;
    s.vsync = true;
    s.show_frame_rate = true;
    s.reload_on_save = false;
    return s;
}

TEST(SettingsFile, SavedSettingsReadBackTheSameIntoANewFolder) {
    // The "vorn" folder under the fresh temp folder is never made by the test, so save_settings
    // has to create it before writing.
    const std::string path = (kel::test::make_temp_dir("settings") / "vorn" / "settings.ini").string();
    ASSERT_TRUE(save_settings(unusual_settings(), path));
    kel::test::LogCapture log;
    // An empty defaults section means every value must come from the file, and no warning of any
    // kind is allowed while reading it back.
    EXPECT_EQ(load_settings(kel::IniSection{}, path), unusual_settings());
    EXPECT_EQ(log.count(kel::LOG_WARNING, ""), 0);
}

TEST(SettingsFile, TheGameIniDefaultsHoldWhereThePlayersFileIsSilent) {
    const std::string path = kel::test::write_temp_file("settings.ini", "[Settings]\nmouse_sensitivity = 150\n");
    // The player's file sets only mouse_sensitivity, and the game section sets field_of_view and
    // vsync, so the result is a merge: file values win where present and game defaults fill the
    // rest.
    const Settings s = load_settings(section_of("[Settings]\nfield_of_view = 95\nvsync = 1\n"), path);
    EXPECT_EQ(s.mouse_sensitivity, 150);
    EXPECT_EQ(s.field_of_view, 95);
    EXPECT_TRUE(s.vsync);

    kel::test::LogCapture log;
    // No file exists at the ".absent" path: fields named in the game section take its values, and
    // fields named nowhere keep what a default-built Settings holds.
    const Settings missing = load_settings(section_of("[Settings]\nfield_of_view = 95\n"), path + ".absent");
    EXPECT_EQ(missing.field_of_view, 95);
    EXPECT_EQ(missing.mouse_sensitivity, Settings{}.mouse_sensitivity);
    EXPECT_EQ(log.count(kel::LOG_WARNING, ""), 0) << "a first start has no file yet";
}

TEST(SettingsFile, ADamagedFileGivesTheDefaultsWithAWarning) {
    // The explicit length keeps the bytes after the embedded NUL, which the const char*
    // constructor would stop at.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"binary", std::string("[Settings]\nfield_of_view = 70\n\0\x7f\x03garbage", 35)},
        {"not ini", "[Settings]\nfield_of_view = 70\nthis line is no setting at all\n"},
        {"cut off section", "[Settings\nfield_of_view = 70\n"},
    };
    // Each file below has field_of_view = 70 before its damage, yet the expected value is the 95
    // from this section, so a damaged file must give up all of its values, not only those after
    // the damage.
    const kel::IniSection defaults = section_of("[Settings]\nfield_of_view = 95\n");
    for (const auto& [label, bytes] : cases) {
        const std::string path = kel::test::write_temp_file("settings.ini", bytes);
        kel::test::LogCapture log;
        const Settings s = load_settings(defaults, path);
        EXPECT_EQ(s.field_of_view, 95) << label;
        // Exactly one warning containing "is damaged" per file, not one per bad line.
        EXPECT_EQ(log.count(kel::LOG_WARNING, "is damaged"), 1) << label;
    }
}

TEST(SettingsFile, ValuesAreClampedOrKeptWithAWarning) {
    struct Case {
        const char* line;
        // A pointer to member lets one table check different int fields of the same Settings.
        std::int32_t Settings::*field;
        std::int32_t expected;
    };
    // Out-of-range numbers are clamped to the nearest end of their range (volumes to 0..100),
    // while a value that is not a number, or does not fit an int32, keeps the base Settings{}
    // value; every case logs exactly one warning.
    const Case cases[] = {
        {"mouse_sensitivity = 100000", &Settings::mouse_sensitivity, kSensitivityRange.max},
        {"gamepad_sensitivity = -5", &Settings::gamepad_sensitivity, kSensitivityRange.min},
        {"field_of_view = 10", &Settings::field_of_view, kFieldOfViewRange.min},
        {"field_of_view = 179", &Settings::field_of_view, kFieldOfViewRange.max},
        {"master_volume = 250", &Settings::master_volume, 100},
        {"music_volume = -1", &Settings::music_volume, 0},
        {"picture_height = 4000", &Settings::picture_height, kPictureHeightRange.max},
        {"picture_height = 0", &Settings::picture_height, kPictureHeightRange.min},
        {"effects_volume = loud", &Settings::effects_volume, Settings{}.effects_volume},
        {"field_of_view = 99999999999", &Settings::field_of_view, Settings{}.field_of_view},
    };
    for (const Case& c : cases) {
        kel::test::LogCapture log;
        // Settings{} is the base, so a rejected value falls back to the default-built field.
        const Settings s = read_settings_section(section_of(std::string("[Settings]\n") + c.line), Settings{}, "test");
        EXPECT_EQ(s.*c.field, c.expected) << c.line;
        EXPECT_EQ(log.count(kel::LOG_WARNING, ""), 1) << c.line;
    }
    kel::test::LogCapture log;
    // vsync = 2 is rejected and keeps the base value with one warning naming vsync; fullscreen = 1
    // is accepted, so only the bad switch is dropped.
    const Settings s = read_settings_section(section_of("[Settings]\nvsync = 2\nfullscreen = 1\n"), Settings{}, "test");
    EXPECT_FALSE(s.vsync) << "only 0 and 1 are switches";
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(log.count(kel::LOG_WARNING, "vsync"), 1);
}

TEST(SettingsFile, ThePlayersFolderFollowsXdgConfigHomeThenHome) {
    // Copies each variable's value before the test overwrites it; a null getenv result becomes
    // nullopt so the end can tell "was unset" from "was set".
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> xdg = saved("XDG_CONFIG_HOME");
    const std::optional<std::string> home = saved("HOME");

    ::setenv("HOME", "/home/player", 1);
    ::setenv("XDG_CONFIG_HOME", "/tmp/config", 1);
    // An absolute XDG_CONFIG_HOME is used as is, with "vorn/settings.ini" appended.
    EXPECT_EQ(default_settings_path(), "/tmp/config/vorn/settings.ini");
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    // A relative XDG_CONFIG_HOME is ignored and HOME/.config is used instead.
    EXPECT_EQ(default_settings_path(), "/home/player/.config/vorn/settings.ini") << "XDG paths must be absolute";
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(default_settings_path(), "/home/player/.config/vorn/settings.ini");
    ::unsetenv("HOME");
    // With neither variable set there is no place for the file and the path is empty; the screen
    // tests treat an empty path as "nothing can be saved".
    EXPECT_EQ(default_settings_path(), "");

    // Only variables that were set before are set again; both were unset by this point, so one
    // that was absent at the start stays absent.
    if (xdg) ::setenv("XDG_CONFIG_HOME", xdg->c_str(), 1);
    if (home) ::setenv("HOME", home->c_str(), 1);
}

// Sorted, so two listings compare equal whatever order directory_iterator returns.
std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Tests run as root, where permissions stop no write: the failures are a folder
// that cannot exist (its parent is a file, or a file system that takes no
// folders) and a write cut short.
TEST(SettingsSaving, AFailedSaveIsReportedAndLeavesTheOldFileWhole) {
    const std::string old_text = "[Settings]\nfield_of_view = 70\n";
    struct Case {
        const char* name;
        std::function<std::string(const std::filesystem::path& scratch)> target;  // the settings path
        // RLIM_INFINITY leaves file size unlimited; the 40-byte cap makes the write of the full
        // settings text stop part way.
        rlim_t file_size_cap;
    };
    const Case cases[] = {
        {"its folder's parent is a file",
         [](const std::filesystem::path& scratch) {
             // A plain file where a folder should be, so "plain/vorn" can never be created.
             std::ofstream(scratch / "plain") << "not a folder";
             return (scratch / "plain" / "vorn" / "settings.ini").string();
         },
         RLIM_INFINITY},
        {"its folder cannot be made", [](const std::filesystem::path&) { return std::string("/proc/vorn/settings.ini"); },
         RLIM_INFINITY},
        {"the write is cut short",
         [&old_text](const std::filesystem::path& scratch) {
             // The old file is written before the capped save, so the check below can prove it
             // survived whole.
             std::ofstream(scratch / "settings.ini") << old_text;
             return (scratch / "settings.ini").string();
         },
         40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path scratch = kel::test::make_temp_dir("settings_save");
        const std::string path = c.target(scratch);
        // Taken before the save, so any temporary or partial file the save leaves behind shows up
        // as a difference.
        const std::vector<std::string> before = folder_entries(scratch);
        kel::test::LogCapture log;
        bool saved = true;
        {
            // The cap lives only inside this block, so it is gone before the checks below read
            // files.
            test::FileSizeCap cap(c.file_size_cap);
            saved = save_settings(unusual_settings(), path);
        }
        EXPECT_FALSE(saved);
        // The error is searched for by the full path, so its text must name the file.
        EXPECT_EQ(log.count(kel::LOG_ERROR, path), 1) << "the error names the file";
        EXPECT_EQ(folder_entries(scratch), before) << "no partial or temporary file is left";
        // Only the cut-short case has a settings.ini in the scratch folder; there its text must
        // still be the old one.
        if (std::filesystem::exists(scratch / "settings.ini")) {
            EXPECT_EQ(kel::test::read_text_file((scratch / "settings.ini").string()), old_text);
        }
    }
}

TEST(SettingsSaving, ASaveReplacesTheOldFileAndKeepsItsPermissions) {
    const std::filesystem::path scratch = kel::test::make_temp_dir("settings_save");
    const std::string path = (scratch / "settings.ini").string();
    std::ofstream(path) << "[Settings]\nfield_of_view = 70\n";
    // Owner read and write only; the save must write the new text yet end with these same bits on
    // the file.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(save_settings(unusual_settings(), path));
    EXPECT_EQ(load_settings(kel::IniSection{}, path), unusual_settings());
    // A single entry proves the save left no temporary file beside the settings.
    EXPECT_EQ(folder_entries(scratch), std::vector<std::string>{"settings.ini"});
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(SettingsSteps, APressStepsToTheNextValueAndWrapsRound) {
    const std::vector<std::int32_t> heights = {240, 360, 480};
    // 240 steps to the next entry, 360; 480 is last, so it wraps to the first, 240.
    EXPECT_EQ(next_step(240, heights), 360);
    EXPECT_EQ(next_step(480, heights), 240);
    // 300 lies between 240 and 360 and goes to 360, the first step above it; 600 is above every
    // step and wraps to 240.
    EXPECT_EQ(next_step(300, heights), 360) << "a value between steps (from the file) goes to the next";
    EXPECT_EQ(next_step(600, heights), 240);
}

// SetUp points the global settings path at a fresh temp folder so that saves made by the screen
// never touch the player's own file.
class SettingsScreenTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        m_saved_path = settings_file_path();
        settings_file_path() = (kel::test::make_temp_dir("settings") / "settings.ini").string();
    }
    void TearDown() override {
        // Settings are reset while the path still points at the temp folder, so anything this
        // reset writes lands there; only then is the old path put back.
        change_settings(engine(), Settings{});
        settings_file_path() = m_saved_path;
        GameFixture::TearDown();
    }

    // Presses the one live entity with this name through its click handler, then runs death_system
    // so that entities the click retired are gone before the next lookup. The ASSERT ends only
    // this helper, not the calling test.
    void click(const std::string& name) {
        const auto found = alive_named(name);
        ASSERT_EQ(found.size(), 1u) << name;
        registry().get<kel::ClickableComponent>(found.front()).on_click(engine());
        kel::death_system(registry());
    }

    std::string m_saved_path;
};

TEST_F(SettingsScreenTest, APressChangesAppliesShowsAndSavesTheValue) {
    const entt::entity player = create_player(world());
    const entt::entity camera = registry().get<kel::CharacterController>(player).camera;
    create_settings_menu(world(), SettingsOrigin::MainMenu);
    // The field of view is drawn one digit per entity, so 80 gives two value entities.
    ASSERT_EQ(alive_named("menu_setting_fov_value").size(), 2u) << "80 shown as two digits";

    click("menu_setting_fov_button");
    click("menu_setting_mouse_button");
    click("menu_setting_invert_button");
    click("menu_setting_master_button");
    click("menu_setting_reload_button");

    // One press takes the field of view from 80 to 90; the camera's projection must already match
    // the new settings.
    EXPECT_EQ(current_settings().field_of_view, 90);
    EXPECT_EQ(registry().get<kel::CameraComponent>(camera).projection, player_projection(current_settings()));
    EXPECT_FLOAT_EQ(kel::look_settings().mouse_scale, 1.25f);
    EXPECT_TRUE(kel::look_settings().invert_vertical);
    // Master volume was at the top of its steps, so one press wraps it round to 0.
    EXPECT_FLOAT_EQ(kel::volume_mix().master, 0.0f) << "100 wraps round to 0";
    const auto on = alive_named("menu_setting_invert_value");
    ASSERT_EQ(on.size(), 1u);
    // The invert row's value is redrawn at once with the "on" texture.
    EXPECT_EQ(registry().get<kel::UIComponent>(on.front()).texture, texture("assets/textures/ui/value_on.png"));
    const std::string file = kel::test::read_text_file(settings_file_path());
    EXPECT_NE(file.find("field_of_view = 90"), std::string::npos) << file;
    EXPECT_NE(file.find("master_volume = 0"), std::string::npos) << file;
    // Turning reload_on_save off takes effect on the engine's flag at once, is written to the file
    // as 0, and its row shows the "off" texture.
    EXPECT_FALSE(engine().m_reload_on_save) << "the watch of the map's source stops at once";
    EXPECT_NE(file.find("reload_on_save = 0"), std::string::npos) << file;
    const auto off = alive_named("menu_setting_reload_value");
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(registry().get<kel::UIComponent>(off.front()).texture, texture("assets/textures/ui/value_off.png"));

    // A second press turns the watch back on and saves 1.
    click("menu_setting_reload_button");
    EXPECT_TRUE(engine().m_reload_on_save);
    EXPECT_NE(kel::test::read_text_file(settings_file_path()).find("reload_on_save = 1"), std::string::npos);
}

TEST_F(SettingsScreenTest, EveryRowCanBeReachedByKeysAndBackLeadsWhereTheScreenCameFrom) {
    create_settings_menu(world(), SettingsOrigin::MainMenu);
    std::vector<std::int32_t> indices;
    for (auto [entity, button] : registry().view<kel::ClickableComponent>().each()) {
        (void)entity;
        indices.push_back(button.index);
    }
    std::sort(indices.begin(), indices.end());
    // The sorted button indices must run 0, 1, 2, ... with no gap or repeat, so key navigation can
    // reach every row.
    for (std::size_t i = 0; i < indices.size(); ++i) EXPECT_EQ(indices[i], std::int32_t(i)) << "indices 0, 1, 2, ...";
    EXPECT_EQ(indices.size(), 13u) << "twelve settings and Back";
    // Opened from the main menu, Back rebuilds the main menu.
    click("menu_settings_back_button");
    EXPECT_EQ(alive_named("menu_start_game_button").size(), 1u);

    kel::clear_ui(engine());
    kel::death_system(registry());
    create_pause_menu(world());
    click("menu_settings_button");
    for (const entt::entity entity : registry().view<kel::UIComponent>()) {
        // Opened from the pause menu, every UI entity of the settings screen carries PauseMenu.
        EXPECT_TRUE(registry().all_of<kel::PauseMenu>(entity)) << "Escape resumes the game from the settings too";
    }
    click("menu_settings_back_button");
    // Back from a screen opened by the pause menu returns to the pause menu.
    EXPECT_EQ(alive_named("menu_resume_game_button").size(), 1u);
}

// The smallest UI area is the layout's own (a wide window only adds width), so a
// screen that fits it fits every window.
TEST_F(SettingsScreenTest, EveryButtonAndValueLiesInsideTheSmallestUiArea) {
    const float saved_width = kel::g_inverse_internal_width;
    const float saved_height = kel::g_inverse_internal_height;
    // The screen is laid out against the layout's own size and the real values are put back right
    // after, so other code never sees them changed.
    kel::g_inverse_internal_width = 1.0f / kel::kUiLayoutWidth;
    kel::g_inverse_internal_height = 1.0f / kel::kUiLayoutHeight;
    create_settings_menu(world(), SettingsOrigin::MainMenu);
    kel::g_inverse_internal_width = saved_width;
    kel::g_inverse_internal_height = saved_height;

    for (const char* name : {"menu_setting_mouse_button", "menu_setting_reload_button", "menu_setting_reload_value",
                             "menu_settings_back_button"})
        EXPECT_EQ(alive_named(name).size(), 1u) << name;
    for (auto [entity, ui] : registry().view<kel::UIComponent>().each()) {
        (void)entity;
        // Both corners of every UI element must lie within -1 to 1 on each axis.
        for (const glm::vec2 corner : {ui.top_left, ui.bottom_right}) {
            EXPECT_GE(corner.x, -1.0f);
            EXPECT_LE(corner.x, 1.0f);
            EXPECT_GE(corner.y, -1.0f);
            EXPECT_LE(corner.y, 1.0f);
        }
    }
}

TEST_F(SettingsScreenTest, WithoutAFolderForTheFileThePlayerIsToldOnceAndNothingIsWritten) {
    // An empty path stands for "no folder for the file", as default_settings_path returns when
    // neither variable is set.
    settings_file_path().clear();
    kel::test::LogCapture log;
    load_and_apply_settings(engine());
    create_settings_menu(world(), SettingsOrigin::MainMenu);
    click("menu_setting_fov_button");
    click("menu_setting_fov_button");
    // Two presses go from 80 to 90 to 100, and the values still apply in this session.
    EXPECT_EQ(current_settings().field_of_view, 100) << "changes still apply for the session";
    // One warning across the load and both saves: the player is told once, and no save is
    // attempted as an error.
    EXPECT_EQ(log.count(kel::LOG_WARNING, "will not be kept"), 1);
    EXPECT_EQ(log.count(kel::LOG_ERROR, ""), 0);
}

TEST_F(SettingsScreenTest, TheReloadOnSaveSettingTurnsTheEnginesWatchOffAndOn) {
    const struct {
        const char* file;
        bool watch;
    } cases[] = {
        {"[Settings]\nreload_on_save = 0\n", false},
        {"[Settings]\nreload_on_save = 1\n", true},
        {"[Settings]\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The file is rewritten for each case; a missing key leaves the watch on.
        std::ofstream(settings_file_path(), std::ios::trunc) << c.file;
        // The flag starts opposite to the expected one, so the check proves that loading set it.
        engine().m_reload_on_save = !c.watch;
        load_and_apply_settings(engine());
        EXPECT_EQ(engine().m_reload_on_save, c.watch);
    }
}

// F4 shows and hides the frame rate for the session; the setting is what the game
// starts with, and only changing that setting itself overrides F4.
TEST_F(SettingsScreenTest, OtherChangesLeaveTheFrameRateWindowAsF4Left) {
    load_and_apply_settings(engine());
    // After loading, the frame-rate setting is off and so is the window.
    ASSERT_FALSE(engine().m_debug_menu.m_show_fps);
    engine().m_debug_menu.m_show_fps = true;  // F4
    create_settings_menu(world(), SettingsOrigin::MainMenu);
    click("menu_setting_fov_button");
    click("menu_setting_invert_button");
    // Changing other settings leaves the window as F4 set it and the setting still off.
    EXPECT_TRUE(engine().m_debug_menu.m_show_fps);
    EXPECT_FALSE(current_settings().show_frame_rate);

    // Changing the frame-rate setting itself turns it on.
    click("menu_setting_framerate_button");
    EXPECT_TRUE(current_settings().show_frame_rate);
    engine().m_debug_menu.m_show_fps = false;  // F4
    click("menu_setting_master_button");
    // F4 hid the window again, and an unrelated change does not bring it back.
    EXPECT_FALSE(engine().m_debug_menu.m_show_fps);
    click("menu_setting_framerate_button");
    // Toggling the setting back off leaves the window hidden.
    EXPECT_FALSE(engine().m_debug_menu.m_show_fps);
}

}  // namespace
}  // namespace vorn
