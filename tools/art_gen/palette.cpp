#include "palette.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace art {

namespace {

struct RampSpec {
    float r, g, b;   // base colour at shade ~10
};

// Base colours of the ramps, in the order of the Ramp enum.
constexpr RampSpec kRamps[16] = {
    {0.62f, 0.62f, 0.62f},  // grey
    {0.50f, 0.56f, 0.66f},  // steel
    {0.52f, 0.36f, 0.22f},  // brown
    {0.72f, 0.62f, 0.44f},  // tan
    {0.62f, 0.30f, 0.18f},  // rust
    {0.78f, 0.12f, 0.10f},  // red
    {0.92f, 0.48f, 0.12f},  // orange
    {0.95f, 0.82f, 0.22f},  // yellow
    {0.48f, 0.50f, 0.26f},  // olive
    {0.25f, 0.62f, 0.22f},  // green
    {0.18f, 0.58f, 0.58f},  // teal
    {0.22f, 0.36f, 0.80f},  // blue
    {0.52f, 0.28f, 0.66f},  // purple
    {0.84f, 0.58f, 0.46f},  // skin
    {0.80f, 0.64f, 0.30f},  // brass
    {1.00f, 0.95f, 0.70f},  // glow (warm light, near white at the top)
};

Palette build() {
    Palette p{};
    for (int r = 0; r < 16; ++r) {
        for (int s = 0; s < 16; ++s) {
            const float l = s / 15.0f;
            float cr, cg, cb;
            if (l <= 0.66f) {
                const float k = 0.06f + 0.94f * (l / 0.66f);
                cr = kRamps[r].r * k;
                cg = kRamps[r].g * k;
                cb = kRamps[r].b * k;
            } else {
                const float t = (l - 0.66f) / 0.34f * 0.55f;
                cr = kRamps[r].r + (1.0f - kRamps[r].r) * t;
                cg = kRamps[r].g + (1.0f - kRamps[r].g) * t;
                cb = kRamps[r].b + (1.0f - kRamps[r].b) * t;
            }
            auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L)); };
            p[r * 16 + s] = Rgba{byte(cr), byte(cg), byte(cb), 255};
        }
    }
    // Pure black and white at the ends of the grey ramp.
    p[0] = Rgba{0, 0, 0, 255};
    p[15] = Rgba{255, 255, 255, 255};
    return p;
}

}  // namespace

const Palette& game_palette() {
    static const Palette palette = build();
    return palette;
}

Rgba ramp(Ramp r, int shade_index) { return game_palette()[r * 16 + std::clamp(shade_index, 0, 15)]; }

std::uint8_t nearest_index(Rgba c) {
    static std::unordered_map<std::uint32_t, std::uint8_t> cache;
    const std::uint32_t key = (c.r << 16) | (c.g << 8) | c.b;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const Palette& p = game_palette();
    int best = 0;
    long best_d = -1;
    for (int i = 0; i < 256; ++i) {
        // Weighted distance: the eye is most sensitive to green, least to blue.
        const long dr = c.r - p[i].r, dg = c.g - p[i].g, db = c.b - p[i].b;
        const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = i;
        }
    }
    cache.emplace(key, static_cast<std::uint8_t>(best));
    return static_cast<std::uint8_t>(best);
}

void quantise(Image& image, bool keep_alpha) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            Rgba c = image.get(x, y);
            if (c.a == 0) {
                image.set(x, y, Rgba{0, 0, 0, 0});
                continue;
            }
            Rgba q = game_palette()[nearest_index(c)];
            q.a = keep_alpha ? c.a : (c.a >= 128 ? 255 : 0);
            if (q.a == 0) q = Rgba{0, 0, 0, 0};
            image.set(x, y, q);
        }
}


}  // namespace art
