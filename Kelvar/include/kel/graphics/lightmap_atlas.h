#pragma once
// Packing of many small lightmap images into one texture: rows ("shelves") of
// images sorted by height, tallest first. Images never overlap and keep no gap:
// the map shader never samples outside a face's own rectangle.
#include <cstdint>
#include <vector>
#include <glm/vec2.hpp>

namespace kel {

struct LightmapAtlasLayout {
    glm::ivec2 size{0, 0};             // of the whole atlas; (0, 0) when nothing was placed
    std::vector<glm::ivec2> origins;   // first texel of each image, in input order
    std::vector<bool> placed;          // false for an image that could not be given room
};

// Places images of the given sizes in an atlas no larger than max_side on either
// axis. Images of zero area, or wider or taller than max_side, are not placed.
LightmapAtlasLayout pack_lightmap_atlas(const std::vector<glm::ivec2>& sizes, std::int32_t max_side);

}  // namespace kel
