#pragma once
// Packing of many small lightmap images into one texture: rows ("shelves") of
// images sorted by height, tallest first. Each image is framed by a border that
// repeats its edge texels, so a lookup that reaches one texel past the image's
// edge reads what a lookup clamped to the edge would, and never a neighbour.
#include <cstdint>
#include <vector>
#include <glm/vec2.hpp>

namespace kel {

// Texels of border on each side of every image.
constexpr std::int32_t kLightmapBorder = 1;

struct LightmapAtlasLayout {
    glm::ivec2 size{0, 0};             // of the whole atlas; (0, 0) when nothing was placed
    std::vector<glm::ivec2> origins;   // first texel of each image (inside its border), in input order
    std::vector<bool> placed;          // false for an image that could not be given room
};

// Places images of the given sizes, each with its border, in an atlas no larger
// than max_side on either axis. Images of zero area, or that do not fit max_side
// with their border, are not placed.
LightmapAtlasLayout pack_lightmap_atlas(const std::vector<glm::ivec2>& sizes, std::int32_t max_side);

// Writes an RGBA image into RGBA atlas pixels (rows of atlas_width texels) at
// origin, and its edge texels into the border around it. The caller keeps the
// image and its border inside the atlas (origins from pack_lightmap_atlas do).
void write_lightmap_with_border(std::vector<std::uint8_t>& atlas, std::int32_t atlas_width,
                                const std::uint8_t* rgba, glm::ivec2 size, glm::ivec2 origin);

}  // namespace kel
