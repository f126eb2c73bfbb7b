// Menu navigation and clicks: buttons follow the mouse, or a selection index moved
// by the arrow keys, the D-pad and the sticks, with Enter or gamepad A to press.
#include <glm/vec2.hpp>

#include "kel/core/profile.h"
#include "kel/ecs/components.h"
#include "kel/engine/engine.h"
#include "kel/platform/input.h"
#include "kel/ui/ui_components.h"

namespace kel {
namespace {

// UI space runs from -1 to 1 with y up, so top_left has the larger y; edges count as outside.
bool inside(const UIComponent& ui, glm::vec2 p) {
    return ui.top_left.x < p.x && p.x < ui.bottom_right.x && ui.bottom_right.y < p.y && p.y < ui.top_left.y;
}

}  // namespace

void Engine::update_ui() {
    KEL_PROFILE_SCOPE("Engine::update_ui");
    entt::registry& registry = m_world.m_registry;
    // In any cursor mode but normal, every button is drawn plain and nothing else runs.
    if (Input::get_cursor_mode() != CURSOR_NORMAL) {
        for (auto [entity, ui, button] : registry.view<UIComponent, ClickableComponent>().each()) {
            (void)entity;
            ui.texture = button.normal_texture;
        }
        return;
    }

    const glm::ivec2 mouse = Input::mouse_position();
    const glm::ivec2 window = m_renderer.get_window_size();
    // Pixels map to -1..1 with y flipped: on an 800×600 window, mouse (600, 150) gives (0.5, 0.5).
    const glm::vec2 pointer{(static_cast<float>(mouse.x) / static_cast<float>(window.x) - 0.5f) * 2.0f,
                            -((static_cast<float>(mouse.y) / static_cast<float>(window.y) - 0.5f) * 2.0f)};
    // Directions pushed this frame only: bits set now but not set last frame.
    const std::int32_t new_directions = m_stick_directions & ~m_previous_stick_directions;

    if (m_menu_mouse_mode) {
        // Short-circuit order matters: a key release query consumes the key's latch.
        if (Input::key_released(Key::Down) || Input::key_released(Key::Up) ||
            Input::gamepad_button_released(GamepadButton::DpadUp) ||
            Input::gamepad_button_released(GamepadButton::DpadDown) || new_directions != 0) {
            m_menu_mouse_mode = false;
            m_menu_selection = 0;
        }
    } else {
        const glm::vec2 moved = Input::mouse_delta();
        // Any mouse movement returns to mouse mode; either switch resets the selection to 0.
        if (moved.x != 0.0f || moved.y != 0.0f) {
            m_menu_mouse_mode = true;
            m_menu_selection = 0;
        }
    }

    // Ends one below the number of buttons whose index is not -1, bounding downward moves.
    std::int32_t counter = -1;
    // Dead buttons are skipped; the view's order, not index, decides the visit order.
    auto buttons = registry.view<UIComponent, ClickableComponent>(entt::exclude<DeathComponent>);
    for (const entt::entity entity : buttons) {
        UIComponent& ui = registry.get<UIComponent>(entity);
        ClickableComponent& button = registry.get<ClickableComponent>(entity);
        if (m_menu_mouse_mode) {
            // A click needs a press that starts on a hovered button. The first held frame only
            // shows hover, later frames arm the button, and a release over it clicks. Leaving the
            // button cancels, and a press that starts off it never clicks.
            if (!inside(ui, pointer)) {
                ui.texture = button.normal_texture;
                button.hovered = false;
                button.pressed = false;
            } else if (Input::mouse_button_held(0)) {
                if (button.hovered) {
                    ui.texture = button.clicked_texture;
                    button.pressed = true;
                } else {
                    ui.texture = button.hover_texture;
                }
            } else {
                ui.texture = button.hover_texture;
                button.hovered = true;
                if (button.pressed) {
                    button.pressed = false;
                    button.on_click(*this);
                }
            }
            continue;
        }

        // Every indexed button is counted, including those after the selection.
        if (button.index != -1) ++counter;
        if (button.index != m_menu_selection) {
            ui.texture = button.normal_texture;
            continue;
        }
        const bool held = Input::key_held(Key::Enter) || Input::gamepad_button_held(GamepadButton::A);
        ui.texture = held ? button.clicked_texture : button.hover_texture;
        // As with the mouse, the click fires on release, here of Enter or gamepad A.
        if (Input::key_released(Key::Enter) || Input::gamepad_button_released(GamepadButton::A)) {
            button.on_click(*this);
        }
    }

    if (!m_menu_mouse_mode) {
        // The selection stays within 0..counter. Because release queries consume the key, an Up or
        // Down that switched to keyboard mode above does not also move it.
        if (m_menu_selection > 0 &&
            (Input::key_released(Key::Up) || Input::gamepad_button_released(GamepadButton::DpadUp) ||
             (new_directions & (LEFT_STICK_UP | RIGHT_STICK_UP)) != 0)) {
            --m_menu_selection;
        }
        if (m_menu_selection < counter &&
            (Input::key_released(Key::Down) || Input::gamepad_button_released(GamepadButton::DpadDown) ||
             (new_directions & (LEFT_STICK_DOWN | RIGHT_STICK_DOWN)) != 0)) {
            ++m_menu_selection;
        }
    }
}

}  // namespace kel
