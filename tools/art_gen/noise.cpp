/*
 * Produces tileable value noise for the surface textures: lattice hashes a grid point and seed to
 * a value in [0, 1], and tile_noise blends those values with smoothstep weights over cells of 8, 4
 * and 2 pixels (weights 1, 0.5, 0.25). Each grid wraps, so the pattern repeats every `period`
 * pixels.
 */
#include <cmath>
#include <cstdint>

#include "rng.h"

namespace art {

namespace {
float lattice(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFF) / 65535.0f;
}
float smooth(float t) { return t * t * (3.0f - 2.0f * t); }
}  // namespace

float tile_noise(int x, int y, int period, std::uint32_t seed) {
    // Two octaves of value noise whose lattice wraps at the texture size.
    float total = 0.0f, weight = 0.0f, amp = 1.0f;
    for (int cell = 8; cell >= 2; cell /= 2) {
        const int cells = period / cell;
        const float fx = static_cast<float>(x) / cell, fy = static_cast<float>(y) / cell;
        const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
        const float tx = smooth(fx - ix), ty = smooth(fy - iy);
        // The double modulo wraps negative indices too: i = -1 with 4 cells gives 3. period must
        // be at least 8, or the coarsest grid has zero cells to wrap over.
        auto at = [&](int i, int j) { return lattice(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed + cell); };
        const float a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
        const float b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
        total += (a + (b - a) * ty) * amp;
        weight += amp;
        amp *= 0.5f;
    }
    return total / weight;
}

}  // namespace art
