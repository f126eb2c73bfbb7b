#pragma once
// Choice of the off-screen picture size: the window divided by the whole factor
// that brings its height closest to the target (ties keep the smaller factor).
#include <cstdint>

namespace kel {

struct InternalResolution {
    std::int32_t pixel_scale = 1;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

constexpr std::int32_t kMaxPixelScale = 23;

InternalResolution choose_internal_resolution(std::int32_t window_width, std::int32_t window_height,
                                              std::int32_t target_height);

// Window area the enlarged picture covers, anchored at the lower-left corner:
// each side rounded down to a multiple of the scale.
struct PresentViewport {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
PresentViewport present_viewport(std::int32_t window_width, std::int32_t window_height,
                                 std::int32_t pixel_scale);

// Size of the window in UI units. Screens are laid out on a 640 x 360 unit area
// around the centre; the window is scaled by whatever factor makes that area fit
// and fill it in one direction, so that no screen is cut off at any window size
// or picture height. A window without a size keeps the 640 x 360 area.
struct UiArea {
    float width = 0.0f;
    float height = 0.0f;
};
inline constexpr float kUiLayoutWidth = 640.0f;
inline constexpr float kUiLayoutHeight = 360.0f;
UiArea ui_area(std::int32_t window_width, std::int32_t window_height);

}  // namespace kel
