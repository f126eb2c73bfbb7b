#pragma once
// The player's look options, applied by the character controller on top of each
// controller's look_sensitivity: separate scales for the mouse and the right stick,
// and an inverted vertical look. Process-wide, as there is one player at the keys.

namespace kel {

struct LookSettings {
    float mouse_scale = 1.0f;
    float stick_scale = 1.0f;
    bool invert_vertical = false;
};

LookSettings& look_settings();

}  // namespace kel
