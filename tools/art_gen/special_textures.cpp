// The textures of the archive that the map tools treat by name: the invisible tool brushes, the
// sky and the liquids. The tool brushes are flat colours with their name, as designers know them
// from other editors; the sky and liquids are drawn full bright by the game (they get no
// lightmap), so their shades stay in the middle of the ramps.
#include <cmath>
#include <numbers>

#include "pixel_font.h"
#include "rng.h"
#include "world_texture.h"

namespace art {

namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// A flat square with its label centred: the faces of these brushes never reach the game.
Image tool_label(Ramp r, int shade_index, const char* label) {
    Image im(32, 32, ramp(r, shade_index));
    TextStyle s;
    s.colour = ramp(kGrey, 0);
    draw_text_centred(im, 16, 12, label, s);
    return im;
}

Image origin_mark() {
    Image im(32, 32, ramp(kBlue, 8));
    // A cross in a ring: the brush's centre becomes the pivot of the entity that owns it.
    im.fill_circle(15.5f, 9.5f, 6.0f, ramp(kGrey, 15));
    im.fill_circle(15.5f, 9.5f, 4.5f, ramp(kBlue, 8));
    im.fill_rect(15, 2, 2, 16, ramp(kGrey, 15));
    im.fill_rect(8, 9, 16, 2, ramp(kGrey, 15));
    TextStyle s;
    s.colour = ramp(kGrey, 0);
    draw_text_centred(im, 16, 21, "ORIG", s);
    return im;
}

// Tileable noise with features `scale` pixels across: value noise on a coarser wrapping grid,
// blended between its points.
float coarse_noise(int x, int y, int size, int scale, std::uint32_t seed) {
    const int period = size / scale;
    const float fx = static_cast<float>(x) / static_cast<float>(scale);
    const float fy = static_cast<float>(y) / static_cast<float>(scale);
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
    auto at = [&](int i, int j) {
        return tile_noise(((i % period) + period) % period, ((j % period) + period) % period, period, seed);
    };
    const float a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const float b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

// Broad shapes with fine grain over them, 0..1.
float layered_noise(int x, int y, int size, std::uint32_t seed) {
    return 0.65f * coarse_noise(x, y, size, 4, seed) + 0.35f * tile_noise(x, y, size, seed + 101);
}

int shade_of(float base, float n, float spread) { return static_cast<int>(std::lround(base + (n - 0.5f) * 2.0f * spread)); }

// Night clouds over a deep blue, a few stars in the clear parts.
Image sky() {
    const int size = 128;
    Image im(size, size);
    Rng rng(21);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float n = layered_noise(x, y, size, 20);
            if (n > 0.52f) im.set(x, y, ramp(kPurple, shade_of(5.0f, n, 3.0f)));
            else im.set(x, y, ramp(kBlue, shade_of(3.0f, n, 1.5f)));
        }
    for (int i = 0; i < 40; ++i) {
        const int x = rng.below(size), y = rng.below(size);
        if (layered_noise(x, y, size, 20) < 0.45f) im.set(x, y, ramp(kGlow, 10 + rng.below(5)));
    }
    return im;
}

// Teal depths with bands of light rippling across.
Image water() {
    const int size = 64;
    Image im(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float n = layered_noise(x, y, size, 30);
            const float bend = 3.0f * std::sin(kTau * static_cast<float>(x) / 32.0f);
            const float wave = std::sin(kTau * (static_cast<float>(y) + bend) / 16.0f);
            const bool crest = wave > 0.85f && n > 0.47f;
            im.set(x, y, crest ? ramp(kTeal, 9) : ramp(kTeal, shade_of(5.0f, n, 2.0f)));
        }
    return im;
}

// Murky green with bubbles rising.
Image slime() {
    const int size = 64;
    Image im(size, size);
    noise_fill(im, kGreen, 5, 2, 40);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (coarse_noise(x, y, size, 8, 41) < 0.3f) im.set(x, y, ramp(kOlive, 3));
    Rng rng(42);
    for (int i = 0; i < 7; ++i) {
        // Kept off the edges so that the texture still tiles.
        const float cx = 8.0f + static_cast<float>(rng.below(48)), cy = 8.0f + static_cast<float>(rng.below(48));
        const float r = 2.0f + static_cast<float>(rng.below(3));
        im.fill_circle(cx, cy, r, ramp(kGreen, 8));
        im.fill_circle(cx, cy, r - 1.0f, ramp(kGreen, 6));
        im.set(static_cast<int>(cx - r * 0.4f), static_cast<int>(cy - r * 0.4f), ramp(kGreen, 12));
    }
    return im;
}

// Glowing rivers between plates of dark crust: the rivers follow where the noise crosses its middle.
Image lava() {
    const int size = 64;
    Image im(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float n = layered_noise(x, y, size, 50);
            const float gap = std::fabs(n - 0.5f);
            if (gap < 0.02f) im.set(x, y, ramp(kGlow, 12));
            else if (gap < 0.05f) im.set(x, y, ramp(kOrange, 10));
            else if (gap < 0.08f) im.set(x, y, ramp(kRed, 6));
            else im.set(x, y, ramp(kRust, shade_of(3.0f, n, 1.5f)));
        }
    return im;
}

}  // namespace

std::vector<WorldTexture> special_textures() {
    std::vector<WorldTexture> t;
    t.push_back({"trigger", tool_label(kOrange, 8, "TRIG")});
    t.push_back({"clip", tool_label(kPurple, 8, "CLIP")});
    t.push_back({"skip", tool_label(kTeal, 8, "SKIP")});
    t.push_back({"hint", tool_label(kYellow, 9, "HINT")});
    t.push_back({"origin", origin_mark()});
    t.push_back({"sky1", sky()});
    t.push_back({"*water1", water()});
    t.push_back({"*slime1", slime()});
    t.push_back({"*lava1", lava()});
    return t;
}

}  // namespace art
