#pragma once
// RGBA canvas with the few drawing operations the generator needs.
#include <cstdint>
#include <string>
#include <vector>

namespace art {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

constexpr Rgba rgb(int r, int g, int b, int a = 255) {
    return Rgba{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
                static_cast<std::uint8_t>(a)};
}

Rgba shade(Rgba c, float factor);           // scales RGB, keeps alpha
Rgba mix(Rgba a, Rgba b, float t);          // linear blend of all four channels

class Image {
public:
    Image() = default;
    Image(int width, int height, Rgba fill = Rgba{0, 0, 0, 0});

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    Rgba get(int x, int y) const;
    void set(int x, int y, Rgba c);          // ignores points outside
    void blend(int x, int y, Rgba c);        // alpha-over, ignores points outside

    void fill_rect(int x, int y, int w, int h, Rgba c);
    void rect_outline(int x, int y, int w, int h, Rgba c);
    // Raised (or sunken) box: light top-left edge, dark bottom-right edge.
    void bevel_rect(int x, int y, int w, int h, Rgba face, int edge, bool sunken);
    void line(int x0, int y0, int x1, int y1, Rgba c, int thickness = 1);
    void fill_circle(float cx, float cy, float r, Rgba c);
    void fill_ellipse(float cx, float cy, float rx, float ry, Rgba c);
    // Ellipse lit from the top-left: centre colour brightens, rim darkens.
    void shaded_ellipse(float cx, float cy, float rx, float ry, Rgba base);
    void fill_polygon(const std::vector<std::pair<float, float>>& points, Rgba c);
    void paste(const Image& src, int x, int y);  // alpha-over
    // Dark outline around every opaque region (on transparent pixels next to opaque ones).
    void outline(Rgba c);

    Image scaled(int factor) const;          // nearest-neighbour enlargement
    Image flipped_x() const;
    bool write_png(const std::string& path) const;

    const std::vector<Rgba>& pixels() const { return m_pixels; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<Rgba> m_pixels;
};

}  // namespace art
