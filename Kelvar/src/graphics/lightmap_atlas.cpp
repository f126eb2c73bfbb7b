#include "kel/graphics/lightmap_atlas.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kel {
namespace {

bool fits(glm::ivec2 size, std::int32_t max_side) {
    return size.x > 0 && size.y > 0 && size.x <= max_side && size.y <= max_side;
}

// Shelf packing at a fixed width. Returns the height used, or -1 when the
// images do not fit under max_side.
std::int32_t pack_at_width(const std::vector<glm::ivec2>& sizes, const std::vector<std::size_t>& order,
                           std::int32_t width, std::int32_t max_side, std::vector<glm::ivec2>& origins) {
    std::int32_t x = 0, shelf_y = 0, shelf_height = 0;
    for (const std::size_t i : order) {
        const glm::ivec2 size = sizes[i];
        if (x + size.x > width) {
            shelf_y += shelf_height;
            x = 0;
            shelf_height = 0;
        }
        if (shelf_y + size.y > max_side) return -1;
        origins[i] = {x, shelf_y};
        x += size.x;
        shelf_height = std::max(shelf_height, size.y);
    }
    return shelf_y + shelf_height;
}

}  // namespace

LightmapAtlasLayout pack_lightmap_atlas(const std::vector<glm::ivec2>& sizes, std::int32_t max_side) {
    LightmapAtlasLayout layout;
    layout.origins.assign(sizes.size(), glm::ivec2(0));
    layout.placed.assign(sizes.size(), false);

    std::vector<std::size_t> order;
    std::uint64_t area = 0;
    std::int32_t widest = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (!fits(sizes[i], max_side)) continue;
        order.push_back(i);
        area += std::uint64_t(sizes[i].x) * std::uint64_t(sizes[i].y);
        widest = std::max(widest, sizes[i].x);
    }
    if (order.empty()) return layout;
    // Tallest first, so each shelf wastes little above its shorter images.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return sizes[a].y != sizes[b].y ? sizes[a].y > sizes[b].y : sizes[a].x > sizes[b].x;
    });

    // Start near a square and widen until everything fits; the widest atlas
    // holds every image that fits at all.
    std::int32_t width = std::max<std::int32_t>(widest, 64);
    const auto square = std::int32_t(std::ceil(std::sqrt(double(area))));
    while (width < square && width < max_side) width *= 2;
    width = std::min(std::max(width, widest), max_side);
    for (;;) {
        const std::int32_t height = pack_at_width(sizes, order, width, max_side, layout.origins);
        if (height >= 0) {
            layout.size = {width, height};
            for (const std::size_t i : order) layout.placed[i] = true;
            return layout;
        }
        if (width == max_side) break;
        width = std::min(width * 2, max_side);
    }
    // Still too much at the widest: place what fits in order, the rest stays out.
    std::int32_t x = 0, shelf_y = 0, shelf_height = 0;
    for (const std::size_t i : order) {
        const glm::ivec2 size = sizes[i];
        if (x + size.x > width) {
            shelf_y += shelf_height;
            x = 0;
            shelf_height = 0;
        }
        if (shelf_y + size.y > max_side) continue;
        layout.origins[i] = {x, shelf_y};
        layout.placed[i] = true;
        x += size.x;
        shelf_height = std::max(shelf_height, size.y);
    }
    layout.size = {width, shelf_y + shelf_height};
    return layout;
}

}  // namespace kel
