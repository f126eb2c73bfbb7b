// Packing lightmap images into one atlas: every image gets its own rectangle,
// framed by a border, inside the atlas; images that cannot fit are reported, not
// overlapped; the border repeats the image's edge texels.
#include <gtest/gtest.h>

#include "kel/graphics/lightmap_atlas.h"

namespace kel {
namespace {

bool overlap(glm::ivec2 a, glm::ivec2 a_size, glm::ivec2 b, glm::ivec2 b_size) {
    return a.x < b.x + b_size.x && b.x < a.x + a_size.x && a.y < b.y + b_size.y && b.y < a.y + a_size.y;
}

// Whether two images overlap once each is framed by its border.
bool framed_overlap(glm::ivec2 a, glm::ivec2 a_size, glm::ivec2 b, glm::ivec2 b_size) {
    const glm::ivec2 frame(2 * kLightmapBorder);
    return overlap(a - kLightmapBorder, a_size + frame, b - kLightmapBorder, b_size + frame);
}

// Sizes like a map's: many small grids, a few large, in no order.
std::vector<glm::ivec2> mixed_sizes(int count) {
    std::vector<glm::ivec2> sizes;
    unsigned seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int w = 1 + int((seed >> 8) % 18);
        seed = seed * 1103515245u + 12345u;
        const int h = 1 + int((seed >> 8) % 18);
        sizes.push_back(i % 97 == 0 ? glm::ivec2(w * 7, h * 5) : glm::ivec2(w, h));
    }
    return sizes;
}

TEST(LightmapAtlas, EveryImageGetsItsOwnFramedRectangleInsideTheAtlas) {
    const struct {
        const char* name;
        std::vector<glm::ivec2> sizes;
        std::int32_t max_side;
    } cases[] = {
        {"one image", {{5, 2}}, 4096},
        {"a map's worth", mixed_sizes(3000), 4096},
        {"images as wide as the limit allows with their border", {{62, 3}, {62, 5}, {1, 1}}, 64},
        {"a tight limit forces a wider atlas", mixed_sizes(300), 256},
    };
    for (const auto& c : cases) {
        const LightmapAtlasLayout layout = pack_lightmap_atlas(c.sizes, c.max_side);
        ASSERT_EQ(layout.origins.size(), c.sizes.size()) << c.name;
        EXPECT_LE(layout.size.x, c.max_side) << c.name;
        EXPECT_LE(layout.size.y, c.max_side) << c.name;
        std::uint64_t used = 0;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            ASSERT_TRUE(layout.placed[i]) << c.name << " image " << i;
            const glm::ivec2 o = layout.origins[i];
            EXPECT_GE(o.x, kLightmapBorder);
            EXPECT_GE(o.y, kLightmapBorder);
            EXPECT_LE(o.x + c.sizes[i].x + kLightmapBorder, layout.size.x) << c.name << " image " << i;
            EXPECT_LE(o.y + c.sizes[i].y + kLightmapBorder, layout.size.y) << c.name << " image " << i;
            used += std::uint64_t(c.sizes[i].x + 2 * kLightmapBorder) * std::uint64_t(c.sizes[i].y + 2 * kLightmapBorder);
        }
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            for (std::size_t j = i + 1; j < c.sizes.size(); ++j) {
                ASSERT_FALSE(framed_overlap(layout.origins[i], c.sizes[i], layout.origins[j], c.sizes[j]))
                    << c.name << ": images " << i << " and " << j;
            }
        }
        // Shelves sorted by height waste little: the atlas stays under twice the framed images' area.
        EXPECT_LT(double(layout.size.x) * double(layout.size.y), 2.0 * double(used) + 64.0 * 64.0) << c.name;
    }
}

TEST(LightmapAtlas, ImagesThatCannotFitAreLeftOutAndTheRestStillPlaced) {
    // Empty, too wide or too tall once framed, then more than a 16 x 16 atlas
    // can hold (6 x 6 images take 8 x 8 with their border).
    std::vector<glm::ivec2> sizes = {{0, 4}, {15, 1}, {1, 15}};
    for (int i = 0; i < 20; ++i) sizes.push_back({6, 6});
    const LightmapAtlasLayout layout = pack_lightmap_atlas(sizes, 16);
    EXPECT_FALSE(layout.placed[0]);
    EXPECT_FALSE(layout.placed[1]);
    EXPECT_FALSE(layout.placed[2]);
    int placed = 0;
    for (std::size_t i = 3; i < sizes.size(); ++i) {
        if (!layout.placed[i]) continue;
        ++placed;
        for (std::size_t j = 3; j < i; ++j) {
            if (!layout.placed[j]) continue;
            EXPECT_FALSE(framed_overlap(layout.origins[i], sizes[i], layout.origins[j], sizes[j]));
        }
    }
    EXPECT_EQ(placed, 4);
    EXPECT_LE(layout.size.x, 16);
    EXPECT_LE(layout.size.y, 16);

    EXPECT_EQ(pack_lightmap_atlas({}, 16).size, glm::ivec2(0));
}

// A 3 x 2 image written at (2, 1) of a 7 x 5 atlas: texel (x, y) of the image
// holds the value 10 * (y + 1) + x + 1 in every channel; the border repeats the
// nearest edge texel and nothing outside the frame is touched.
TEST(LightmapAtlas, TheBorderRepeatsTheNearestEdgeTexel) {
    ASSERT_EQ(kLightmapBorder, 1);
    std::vector<std::uint8_t> image;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) image.insert(image.end(), 4, std::uint8_t(10 * (y + 1) + x + 1));
    }
    constexpr int kWidth = 7, kHeight = 5;
    std::vector<std::uint8_t> atlas(kWidth * kHeight * 4, 99);
    write_lightmap_with_border(atlas, kWidth, image.data(), {3, 2}, {2, 1});
    // Expected first channel, row by row from the top; 99 is untouched.
    const int expected[kHeight][kWidth] = {
        {99, 11, 11, 12, 13, 13, 99},
        {99, 11, 11, 12, 13, 13, 99},
        {99, 21, 21, 22, 23, 23, 99},
        {99, 21, 21, 22, 23, 23, 99},
        {99, 99, 99, 99, 99, 99, 99},
    };
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int channel = 0; channel < 4; ++channel) {
                EXPECT_EQ(atlas[std::size_t((y * kWidth + x) * 4 + channel)], expected[y][x])
                    << "texel " << x << ", " << y << " channel " << channel;
            }
        }
    }
}

}  // namespace
}  // namespace kel
