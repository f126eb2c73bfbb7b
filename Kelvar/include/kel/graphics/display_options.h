#pragma once
// Picture options the player can change while the game runs.
#include <cstdint>

namespace kel {

class Renderer;

// The picture height the game is made for.
inline constexpr std::int32_t kDefaultPictureHeight = 360;

// The internal picture's target height (about 240, 360 or 480 lines); the scene
// targets are rebuilt at the start of the next frame.
void set_picture_height(Renderer& renderer, std::int32_t target_height);
// Full screen on the primary monitor at its current mode, or a window of the given size.
void set_fullscreen(Renderer& renderer, bool fullscreen, std::int32_t window_width, std::int32_t window_height);
void set_vsync(Renderer& renderer, bool on);

}  // namespace kel
