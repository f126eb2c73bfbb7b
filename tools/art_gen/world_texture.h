#pragma once
// A texture of the level archive (assets/maps/start.wad), and the pieces shared by the files that
// draw them.
#include <cstdint>
#include <string>
#include <vector>

#include "image.h"
#include "palette.h"

namespace art {

struct WorldTexture {
    std::string name;   // at most 15 characters
    Image image;        // width and height multiples of 16
};

// Fills a square texture with tileable noise around `base` on the ramp, `spread` shades either way.
void noise_fill(Image& im, Ramp r, int base, int spread, std::uint32_t seed);

// The textures designers pick by name for what the map tools treat specially: the invisible tool
// brushes (clip, skip, hint, trigger, origin), the sky and the three liquids.
std::vector<WorldTexture> special_textures();

}  // namespace art
