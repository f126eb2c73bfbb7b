/*
 * Implements the RGBA canvas. Pixels live row-major in one vector of width × height entries, and
 * every drawing routine ends in set or blend, which drop points outside the canvas, so shapes may
 * overhang the edges and are clipped. shade and mix round and clamp each channel to 0..255. scaled
 * and flipped_x build new canvases, and write_png hands the buffer to stb_image_write as
 * four-channel rows of width × 4 bytes.
 */
#include "image.h"

#include <algorithm>
#include <cmath>

#include <stb_image_write.h>

namespace art {

namespace {
// Rounds to nearest, then clamps: 255 × 1.45 = 369.75 becomes 255, and a negative result becomes
// 0.
std::uint8_t clamp_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }
}  // namespace

Rgba shade(Rgba c, float factor) {
    return Rgba{clamp_byte(c.r * factor), clamp_byte(c.g * factor), clamp_byte(c.b * factor), c.a};
}

// t is not clamped, so t outside 0..1 extrapolates and only clamp_byte bounds the result. For
// example, mixing 0 and 200 at t = 0.5 gives 100.
Rgba mix(Rgba a, Rgba b, float t) {
    return Rgba{clamp_byte(a.r + (b.r - a.r) * t), clamp_byte(a.g + (b.g - a.g) * t),
                clamp_byte(a.b + (b.b - a.b) * t), clamp_byte(a.a + (b.a - a.a) * t)};
}

Image::Image(int width, int height, Rgba fill)
    : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width) * height, fill) {}

Rgba Image::get(int x, int y) const {
    // Reads outside the canvas return fully transparent black, so paste and outline treat the
    // border as empty.
    if (!inside(x, y)) return Rgba{0, 0, 0, 0};
    return m_pixels[static_cast<std::size_t>(y) * m_width + x];
}

void Image::set(int x, int y, Rgba c) {
    if (inside(x, y)) m_pixels[static_cast<std::size_t>(y) * m_width + x] = c;
}

void Image::blend(int x, int y, Rgba c) {
    if (!inside(x, y)) return;
    Rgba& d = m_pixels[static_cast<std::size_t>(y) * m_width + x];
    // This is alpha-over: the result alpha is a + d.a(1 − a), and each colour is weighted by its
    // own alpha and then divided by it. For example, red at alpha 128 over opaque white gives
    // out_a = 1, red 255 and green about 127.
    const float a = c.a / 255.0f;
    const float out_a = a + d.a / 255.0f * (1.0f - a);
    // When both pixels are fully transparent, this returns early and avoids dividing by zero.
    if (out_a <= 0.0f) {
        d = Rgba{0, 0, 0, 0};
        return;
    }
    auto channel = [&](std::uint8_t s, std::uint8_t t) {
        return clamp_byte((s * a + t * (d.a / 255.0f) * (1.0f - a)) / out_a);
    };
    d = Rgba{channel(c.r, d.r), channel(c.g, d.g), channel(c.b, d.b), clamp_byte(out_a * 255.0f)};
}

void Image::fill_rect(int x, int y, int w, int h, Rgba c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) set(i, j, c);
}

void Image::rect_outline(int x, int y, int w, int h, Rgba c) {
    for (int i = x; i < x + w; ++i) {
        set(i, y, c);
        set(i, y + h - 1, c);
    }
    for (int j = y; j < y + h; ++j) {
        set(x, j, c);
        set(x + w - 1, j, c);
    }
}

// The face is filled first, then each edge ring overwrites it with light (1.45 × face) or dark
// (0.55 × face), swapped when sunken. The vertical pass runs last, so the top-right corner takes
// the bottom-right colour.
void Image::bevel_rect(int x, int y, int w, int h, Rgba face, int edge, bool sunken) {
    fill_rect(x, y, w, h, face);
    const Rgba light = shade(face, 1.45f);
    const Rgba dark = shade(face, 0.55f);
    const Rgba top_left = sunken ? dark : light;
    const Rgba bottom_right = sunken ? light : dark;
    for (int e = 0; e < edge; ++e) {
        for (int i = x + e; i < x + w - e; ++i) {
            set(i, y + e, top_left);
            set(i, y + h - 1 - e, bottom_right);
        }
        for (int j = y + e; j < y + h - e; ++j) {
            set(x + e, j, top_left);
            set(x + w - 1 - e, j, bottom_right);
        }
    }
}

void Image::line(int x0, int y0, int x1, int y1, Rgba c, int thickness) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    // The brush is square: thickness 3 spans −1..1, but thickness 2 spans 0..1, so even widths
    // grow right and down.
    const int lo = -(thickness - 1) / 2;
    const int hi = thickness / 2;
    for (int s = 0; s <= steps; ++s) {
        const float t = steps == 0 ? 0.0f : static_cast<float>(s) / steps;
        const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
        const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
        for (int dy = lo; dy <= hi; ++dy)
            for (int dx = lo; dx <= hi; ++dx) set(x + dx, y + dy, c);
    }
}

void Image::fill_circle(float cx, float cy, float r, Rgba c) { fill_ellipse(cx, cy, r, r, c); }

void Image::fill_ellipse(float cx, float cy, float rx, float ry, Rgba c) {
    for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry)); ++y)
        for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx)); ++x) {
            // Pixel centres are tested against the unit-circle form of the ellipse.
            const float dx = (x + 0.5f - cx) / rx;
            const float dy = (y + 0.5f - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f) set(x, y, c);
        }
}

void Image::shaded_ellipse(float cx, float cy, float rx, float ry, Rgba base) {
    for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry)); ++y)
        for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx)); ++x) {
            const float dx = (x + 0.5f - cx) / rx;
            const float dy = (y + 0.5f - cy) / ry;
            const float d2 = dx * dx + dy * dy;
            if (d2 > 1.0f) continue;
            // Light from the upper left, quantised into a few bands for the pixel-art look.
            const float lit = 0.5f - 0.35f * dx - 0.45f * dy + 0.3f * std::sqrt(1.0f - d2);
            const float band = std::floor(std::clamp(lit, 0.0f, 1.0f) * 4.0f) / 4.0f;
            set(x, y, shade(base, 0.55f + band * 0.75f));
        }
}

void Image::fill_polygon(const std::vector<std::pair<float, float>>& points, Rgba c) {
    if (points.size() < 3) return;
    float min_y = points[0].second, max_y = points[0].second;
    for (const auto& p : points) {
        min_y = std::min(min_y, p.second);
        max_y = std::max(max_y, p.second);
    }
    for (int y = static_cast<int>(std::floor(min_y)); y <= static_cast<int>(std::ceil(max_y)); ++y) {
        const float sy = y + 0.5f;
        std::vector<float> xs;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto& a = points[i];
            const auto& b = points[(i + 1) % points.size()];
            // The half-open test counts a vertex shared by two edges once and skips horizontal
            // edges. The crossings are then paired even-odd.
            if ((a.second <= sy && b.second > sy) || (b.second <= sy && a.second > sy)) {
                xs.push_back(a.first + (sy - a.second) / (b.second - a.second) * (b.first - a.first));
            }
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = static_cast<int>(std::ceil(xs[i] - 0.5f)); x < static_cast<int>(std::ceil(xs[i + 1] - 0.5f)); ++x)
                set(x, y, c);
    }
}

void Image::paste(const Image& src, int x, int y) {
    for (int j = 0; j < src.height(); ++j)
        for (int i = 0; i < src.width(); ++i) {
            const Rgba c = src.get(i, j);
            // Fully transparent source pixels are skipped. Every other pixel is alpha-blended onto
            // the canvas.
            if (c.a > 0) blend(x + i, y + j, c);
        }
}

void Image::outline(Rgba c) {
    // The snapshot keeps freshly drawn outline pixels from counting as neighbours, which would
    // otherwise thicken the outline within one pass. Only pixels with alpha exactly 0 are painted,
    // and only next to a 4-neighbour above alpha 127, so diagonal-only corners stay open.
    const Image before = *this;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            if (before.get(x, y).a != 0) continue;
            const bool near = before.get(x - 1, y).a > 127 || before.get(x + 1, y).a > 127 ||
                              before.get(x, y - 1).a > 127 || before.get(x, y + 1).a > 127;
            if (near) set(x, y, c);
        }
}

Image Image::scaled(int factor) const {
    Image out(m_width * factor, m_height * factor);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) out.set(x, y, get(x / factor, y / factor));
    return out;
}

Image Image::flipped_x() const {
    Image out(m_width, m_height);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) out.set(x, y, get(m_width - 1 - x, y));
    return out;
}

bool Image::write_png(const std::string& path) const {
    // Returns false when stb_image_write reports a failure.
    return stbi_write_png(path.c_str(), m_width, m_height, 4, m_pixels.data(), m_width * 4) != 0;
}

}  // namespace art
