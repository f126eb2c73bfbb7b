/*
 * Chooses an integer pixel scale and render size for a window, trims the presented viewport to
 * whole scaled pixels, and sizes the UI layout area to the window's aspect.
 */
#include "kel/graphics/internal_resolution.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace kel {

InternalResolution choose_internal_resolution(std::int32_t window_width, std::int32_t window_height,
                                              std::int32_t target_height) {
    InternalResolution best;
    // Starting at the int32 maximum lets the first k win. Because the test is strict, a tie keeps
    // the smaller k.
    std::int64_t best_distance = std::numeric_limits<std::int32_t>::max();
    for (std::int32_t k = 1; k <= kMaxPixelScale; ++k) {
        const std::int32_t height = window_height / k;
        const std::int64_t distance = std::llabs(std::int64_t(height) - target_height);
        if (distance < best_distance) {
            best_distance = distance;
            // For example, if k=3 is in range, a 1920x1080 window with target 360 gives {3, 640,
            // 360} at distance 0.
            best = InternalResolution{k, window_width / k, height};
        }
    }
    return best;
}

PresentViewport present_viewport(std::int32_t window_width, std::int32_t window_height,
                                 std::int32_t pixel_scale) {
    // A zero or negative scale presents at the full window size.
    if (pixel_scale <= 0) return PresentViewport{window_width, window_height};
    // Each side is trimmed down to a multiple of the scale. For example, 1000 at scale 3 becomes
    // 999.
    return PresentViewport{window_width - window_width % pixel_scale,
                           window_height - window_height % pixel_scale};
}

UiArea ui_area(std::int32_t window_width, std::int32_t window_height) {
    if (window_width <= 0 || window_height <= 0) return UiArea{kUiLayoutWidth, kUiLayoutHeight};
    // The smaller ratio keeps the whole layout inside the window. The other axis then grows so
    // that the area matches the window's aspect.
    const float scale = std::min(float(window_width) / kUiLayoutWidth, float(window_height) / kUiLayoutHeight);
    return UiArea{float(window_width) / scale, float(window_height) / scale};
}

}  // namespace kel
