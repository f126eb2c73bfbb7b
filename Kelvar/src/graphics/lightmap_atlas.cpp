#include "kel/graphics/lightmap_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kel {
namespace {

constexpr std::int32_t kFramed = 2 * kLightmapBorder;

bool fits(glm::ivec2 size, std::int32_t max_side) {
    return size.x > 0 && size.y > 0 && size.x <= max_side - kFramed && size.y <= max_side - kFramed;
}

// Shelf packing at a fixed width, in the given order. With `skip_misfits` an
// image that would pass max_side is left out and the rest still placed; without
// it the first such image ends the attempt (-1). Returns the height used.
std::int32_t place_on_shelves(const std::vector<glm::ivec2>& sizes, const std::vector<std::size_t>& order,
                              std::int32_t width, std::int32_t max_side, bool skip_misfits,
                              LightmapAtlasLayout& layout) {
    std::int32_t x = 0, shelf_y = 0, shelf_height = 0;
    for (const std::size_t i : order) {
        const glm::ivec2 size = sizes[i] + kFramed;
        if (x + size.x > width) {
            shelf_y += shelf_height;
            x = 0;
            shelf_height = 0;
        }
        if (shelf_y + size.y > max_side) {
            if (!skip_misfits) return -1;
            continue;
        }
        layout.origins[i] = glm::ivec2(x, shelf_y) + kLightmapBorder;
        layout.placed[i] = true;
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
        area += std::uint64_t(sizes[i].x + kFramed) * std::uint64_t(sizes[i].y + kFramed);
        widest = std::max(widest, sizes[i].x + kFramed);
    }
    if (order.empty()) return layout;
    // Tallest first, so each shelf wastes little above its shorter images.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return sizes[a].y != sizes[b].y ? sizes[a].y > sizes[b].y : sizes[a].x > sizes[b].x;
    });

    // Start near a square and widen until everything fits.
    std::int32_t width = std::max<std::int32_t>(widest, 64);
    const auto square = std::int32_t(std::ceil(std::sqrt(double(area))));
    while (width < square && width < max_side) width *= 2;
    width = std::min(std::max(width, widest), max_side);
    for (;;) {
        const std::int32_t height = place_on_shelves(sizes, order, width, max_side, false, layout);
        if (height >= 0) {
            layout.size = {width, height};
            return layout;
        }
        layout.placed.assign(sizes.size(), false);
        if (width == max_side) break;
        width = std::min(width * 2, max_side);
    }
    // Still too much at the widest: place what fits, the rest stays out.
    layout.size = {width, place_on_shelves(sizes, order, width, max_side, true, layout)};
    return layout;
}

void write_lightmap_with_border(std::vector<std::uint8_t>& atlas, std::int32_t atlas_width,
                                const std::uint8_t* rgba, glm::ivec2 size, glm::ivec2 origin) {
    const std::size_t row_bytes = std::size_t(atlas_width) * 4;
    const auto texel = [&](std::int32_t x, std::int32_t y) {
        return &atlas[std::size_t(origin.y + y) * row_bytes + std::size_t(origin.x + x) * 4];
    };
    // Each row with its left and right border, then the top and bottom border
    // rows as copies of the first and last framed rows.
    for (std::int32_t y = 0; y < size.y; ++y) {
        const std::uint8_t* in = rgba + std::size_t(y) * std::size_t(size.x) * 4;
        std::memcpy(texel(0, y), in, std::size_t(size.x) * 4);
        for (std::int32_t b = 1; b <= kLightmapBorder; ++b) {
            std::memcpy(texel(-b, y), in, 4);
            std::memcpy(texel(size.x - 1 + b, y), in + std::size_t(size.x - 1) * 4, 4);
        }
    }
    const std::size_t framed_row = std::size_t(size.x + kFramed) * 4;
    for (std::int32_t b = 1; b <= kLightmapBorder; ++b) {
        std::memcpy(texel(-kLightmapBorder, -b), texel(-kLightmapBorder, 0), framed_row);
        std::memcpy(texel(-kLightmapBorder, size.y - 1 + b), texel(-kLightmapBorder, size.y - 1), framed_row);
    }
}

}  // namespace kel
