// The settings screen: rows of buttons in the menus' column, values beside them.
#include "settings/settings_menu.h"

#include <functional>
#include <string>

#include <glm/vec2.hpp>

#include "kel/core/log.h"
#include "kel/engine/engine.h"
#include "kel/ui/ui_components.h"
#include "kel/ui/ui_utils.h"
#include "kel/world/world.h"
#include "levels/levels.h"
#include "settings/settings_apply.h"

namespace vorn {
namespace {

// A row: its button's pictures (ui/button_setting_<name>_n/h/c), how its value is
// shown and how a press changes it.
struct Row {
    // Part of both the button's picture names and its entities' names.
    const char* name;
    std::function<std::int32_t(const Settings&)> shown;  // number shown, or 0 / 1 for off / on
    // Chooses how the value is drawn: the on/off pictures when true, digits otherwise.
    bool on_off;
    // Changes the value in place for one press; the caller then applies and saves the result.
    std::function<void(Settings&)> step;
};

// Inclusive at both ends: (25, 300, 25) gives the twelve values 25, 50, ..., 300, and (60, 110,
// 10) gives 60 to 110.
std::vector<std::int32_t> range_steps(std::int32_t first, std::int32_t last, std::int32_t by) {
    std::vector<std::int32_t> steps;
    for (std::int32_t v = first; v <= last; v += by) steps.push_back(v);
    return steps;
}

// The lambdas keep the member pointer and their own copy of `steps`, so a Row does not depend on
// the vector passed in.
Row number_row(const char* name, std::int32_t Settings::*field, std::vector<std::int32_t> steps) {
    return {name, [field](const Settings& s) { return s.*field; }, false,
            [field, steps](Settings& s) { s.*field = next_step(s.*field, steps); }};
}

Row toggle_row(const char* name, bool Settings::*field) {
    return {name, [field](const Settings& s) { return std::int32_t(s.*field); }, true,
            [field](Settings& s) { s.*field = !(s.*field); }};
}

// Built on the first call only. Its order sets both each row's place on screen and its index.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        number_row("mouse", &Settings::mouse_sensitivity, range_steps(25, 300, 25)),
        number_row("gamepad", &Settings::gamepad_sensitivity, range_steps(25, 300, 25)),
        toggle_row("invert", &Settings::invert_look),
        number_row("fov", &Settings::field_of_view, range_steps(60, 110, 10)),
        number_row("master", &Settings::master_volume, range_steps(0, 100, 10)),
        number_row("music", &Settings::music_volume, range_steps(0, 100, 10)),
        number_row("effects", &Settings::effects_volume, range_steps(0, 100, 10)),
        number_row("picture", &Settings::picture_height, {240, 360, 480}),
        toggle_row("fullscreen", &Settings::fullscreen),
        toggle_row("vsync", &Settings::vsync),
        toggle_row("framerate", &Settings::show_frame_rate),
        toggle_row("reload", &Settings::reload_on_save),
    };
    return table;
}

// Row i is drawn at y = 300 - 50 * i, so the twelfth row (i = 11) sits at -250 and Back, after it,
// at -300.
constexpr int kFirstRowY = 300;
constexpr int kRowStep = 50;
// Horizontal offset of the value column.
constexpr int kValueX = -240;

// Returns one of the two corners kel::ui_rect gives for a box of `size` at `offset` with the
// centre anchor: `a` when top_left is true, `b` otherwise.
glm::vec2 corner(glm::ivec2 size, glm::ivec2 offset, bool top_left) {
    glm::vec2 a;
    glm::vec2 b;
    kel::ui_rect(size, offset, {1.0f, 1.0f}, kel::UI_ANCHOR_CENTRE, a, b);
    return top_left ? a : b;
}

kel::Entity add_row_button(kel::World& world, const std::string& name, const std::string& picture, int y,
                           std::int32_t index, std::function<void(kel::Engine&)> action) {
    // Every row button is the same box, 256 wide at offset -512. Its three pictures are
    // ui/<picture> with _n, _h and _c appended.
    return kel::create_button(world, name, corner({256, -44}, {-512, y}, true), corner({256, -44}, {-512, y}, false),
                       "ui/" + picture + "_n", "ui/" + picture + "_h", "ui/" + picture + "_c", std::move(action),
                       index);
}

// Every UI entity of the screen opened from the pause menu counts as the pause
// menu, so that Escape resumes the game from it as from the pause menu.
void mark_as_pause_menu(kel::World& world) {
    entt::registry& registry = world.m_registry;
    // Tags every UI entity in the world, not just the settings rows, so it must run once the
    // screen is complete.
    for (const entt::entity entity : registry.view<kel::UIComponent>()) {
        registry.emplace_or_replace<kel::PauseMenu>(entity);
    }
}

void reopen(kel::Engine& engine, SettingsOrigin origin) {
    // Read before the screen is torn down and restored once it is rebuilt.
    const std::int32_t selection = engine.m_menu_selection;
    kel::clear_ui(engine);
    // The values beside the rows are drawn only when the screen is created, so rebuilding it is
    // how a change becomes visible.
    create_settings_menu(engine.m_world, origin);
    // The keyboard or gamepad selection stays on the row just changed.
    engine.m_menu_selection = selection;
}

void go_back(kel::Engine& engine, SettingsOrigin origin) {
    kel::clear_ui(engine);
    if (origin == SettingsOrigin::PauseMenu) {
        create_pause_menu(engine.m_world);
    } else {
        create_main_menu(engine.m_world);
    }
}

}  // namespace

// Returns the first step above `value`, or wraps to the first step when none is above it; an empty
// list leaves the value unchanged. With 60..110 by 10, 80 gives 90, 110 gives 60, and 85 read from
// a file gives 90.
std::int32_t next_step(std::int32_t value, const std::vector<std::int32_t>& steps) {
    for (const std::int32_t step : steps) {
        if (step > value) return step;
    }
    return steps.empty() ? value : steps.front();
}

void open_settings_from_main_menu(kel::Engine& engine) {
    kel::clear_ui(engine);
    create_settings_menu(engine.m_world, SettingsOrigin::MainMenu);
}

void open_settings_from_pause_menu(kel::Engine& engine) {
    kel::clear_ui(engine);
    create_settings_menu(engine.m_world, SettingsOrigin::PauseMenu);
}

void create_settings_menu(kel::World& world, SettingsOrigin origin) {
    kel::log(kel::LOG_INFO, "Creating settings menu");
    kel::create_image(world, "menu_darking_image", {-1.0f, 1.0f}, {1.0f, -1.0f}, "ui/image_background", 1);
    const Settings& settings = current_settings();
    std::int32_t index = 0;
    for (const Row& row : rows()) {
        const int y = kFirstRowY - kRowStep * index;
        const std::string name = std::string("menu_setting_") + row.name;
        const auto step = row.step;
        add_row_button(world, name + "_button", std::string("button_setting_") + row.name, y, index,
                       [step, origin](kel::Engine& engine) {
                           // Starts from the settings in force, not from the copy the screen was
                           // built with, then applies and saves the result.
                           Settings changed = current_settings();
                           step(changed);
                           change_settings(engine, changed);
                           reopen(engine, origin);
                       });
        // Taken from the settings as they were when the screen was built.
        const std::int32_t value = row.shown(settings);
        if (row.on_off) {
            kel::create_image(world, name + "_value", corner({102, -44}, {kValueX, y}, true),
                              corner({102, -44}, {kValueX, y}, false), value ? "ui/value_on" : "ui/value_off", 0);
        } else {
            // Numbers use a smaller box than the on/off pictures and sit 6 lower than the row's y.
            kel::create_number(std::uint32_t(value), world, name + "_value", corner({16, -16}, {kValueX, y - 6}, true),
                               false, 3);
        }
        ++index;
    }
    // Escape goes back as Back does (from the pause menu's settings it resumes the
    // game instead, as on the pause menu).
    add_row_button(world, "menu_settings_back_button", "button_back", kFirstRowY - kRowStep * index, index,
                   [origin](kel::Engine& engine) { go_back(engine, origin); })
        .add_component<kel::EscapeButton>();
    // Comes last so that the Back button is tagged too.
    if (origin == SettingsOrigin::PauseMenu) mark_as_pause_menu(world);
}

}  // namespace vorn
