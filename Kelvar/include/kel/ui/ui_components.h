#pragma once
// Screen-space user interface as entities: an image is a UIComponent, a button
// adds a ClickableComponent. Marker components group UI entities by screen.
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>

#include "kel/resources/resource.h"

namespace kel {

class Engine;

struct UIComponent {
    glm::vec2 top_left{0.0f};      // NDC; top_left.y >= bottom_right.y
    glm::vec2 bottom_right{0.0f};  // NDC
    ResourceHandle texture;        // the picture shown now
    std::int32_t layer = 0;        // lower layers are drawn in front
};

struct ClickableComponent {
    ResourceHandle normal_texture;
    ResourceHandle hover_texture;
    ResourceHandle clicked_texture;
    std::function<void(Engine&)> on_click;
    std::int32_t index = -1;  // keyboard and gamepad order; -1: not selectable that way
    bool pressed = false;
    bool hovered = false;
};

struct InGameMenu {};
struct PauseMenu {};
// The button Escape (or gamepad Start) presses on a screen that is neither play
// nor the pause menu: a sub-screen's Back.
struct EscapeButton {};
struct InGameNumber {};
struct InGameKeys {};

}  // namespace kel
