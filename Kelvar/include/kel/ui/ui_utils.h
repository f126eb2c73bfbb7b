#pragma once
// Creating and removing UI entities, and placing them in anchored UI units.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <glm/vec2.hpp>

#include "kel/ecs/entity_util.h"
#include "kel/resources/resource.h"

namespace kel {

class Engine;
class World;

// Digit pictures: entries 0-9 "number_<d>.png", 10-19 the red variants.
extern std::array<ResourceHandle, 20> g_number_textures;

// Screen points that UI offsets are measured from.
enum UIAnchor : std::int32_t {
    UI_ANCHOR_CENTRE = 0,
    UI_ANCHOR_TOP_LEFT = 1,
    UI_ANCHOR_TOP_CENTRE = 2,
    UI_ANCHOR_TOP_RIGHT = 3,
    UI_ANCHOR_RIGHT_CENTRE = 4,
    UI_ANCHOR_BOTTOM_RIGHT = 5,
    UI_ANCHOR_BOTTOM_CENTRE = 6,
    UI_ANCHOR_BOTTOM_LEFT = 7,
    UI_ANCHOR_LEFT_CENTRE = 8,
};

// Size of one digit cell of create_number, in NDC.
inline constexpr float kNumberCellWidth = 0.053f;
inline constexpr float kNumberCellHeight = 0.088f;
// Largest value create_number shows; larger ones are clamped to it.
inline constexpr std::uint32_t kNumberMaxValue = 9999;

// Corners in NDC of a rectangle given in UI units (scaled with the window so that
// a 640 x 360 unit layout fits it, see ui_area) relative to an anchor. y grows upwards, so a rectangle that
// extends down from its top-left has a negative height. A size of (0, 0) is the
// whole screen.
void ui_rect(glm::ivec2 size, glm::ivec2 offset, glm::vec2 scale, std::int32_t anchor, glm::vec2& top_left,
             glm::vec2& bottom_right);

// An image "assets/textures/<image_name>.png", or one of the preloaded digits when
// the name contains "number_" (digits always use layer 0).
Entity create_image(World& world, std::string name, glm::vec2 top_left, glm::vec2 bottom_right,
                    const std::string& image_name, std::int32_t layer);

// A button on layer -1 showing the normal picture until update_ui changes it.
Entity create_button(World& world, std::string name, glm::vec2 top_left, glm::vec2 bottom_right,
                     const std::string& normal_image, const std::string& hover_image,
                     const std::string& clicked_image, std::function<void(Engine&)> on_click,
                     std::int32_t index);

// A row of digit images right-aligned in `cells` cells starting at top_left; every
// digit entity gets the same name. Values above 9999 are shown as 9999.
void create_number(std::uint32_t value, World& world, const std::string& name, glm::vec2 top_left, bool red,
                   std::int32_t cells);

// Loads the twenty digit pictures from "assets/textures/ui/".
void load_number_textures(World& world);

// Marks every UI entity for the death system and resets the menu selection.
void clear_ui(Engine& engine);

}  // namespace kel
