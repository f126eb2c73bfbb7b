#pragma once
// The game's 256-colour palette: sixteen ramps of sixteen shades. Every generated picture is
// snapped to it, which keeps the UI, the sprites and the level textures in one colour world.
#include <array>
#include <cstdint>

#include "image.h"

namespace art {

enum Ramp : int {
    kGrey = 0, kSteel, kBrown, kTan, kRust, kRed, kOrange, kYellow,
    kOlive, kGreen, kTeal, kBlue, kPurple, kSkin, kBrass, kGlow
};

using Palette = std::array<Rgba, 256>;

const Palette& game_palette();
// Shade 0 (darkest) to 15 (lightest) of a ramp.
Rgba ramp(Ramp r, int shade);
std::uint8_t nearest_index(Rgba c);
// Snaps RGB of every pixel to the palette; alpha becomes 0 or 255 unless keep_alpha is set.
void quantise(Image& image, bool keep_alpha = false);

}  // namespace art
