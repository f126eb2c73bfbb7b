/*
 * Tests the texture loader. The name "missing_texture" gives a built-in checkerboard; PNGs with 1
 * to 4 channels decode to RGBA with the row width padded to a power of two; unreadable files are
 * refused with a logged reason; and the resource manager loads file textures. write_png writes a
 * per-texel pattern into a temporary PNG through stb_image_write. expected_rgba predicts how the
 * loader expands each channel count, and texel reads one RGBA texel from the stored, padded rows.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"
#include "support/arena_ptr.h"
#include "support/log_capture.h"
#include "support/temp_file.h"
#include "support/test_paths.h"

namespace {

using kel::TextureResource;
using kel::test::adopt_as;
using Rgba = std::array<std::uint8_t, 4>;

constexpr Rgba kMagenta{255, 0, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

Rgba texel(const TextureResource& texture, int row, int column) {
    // Rows are `width` texels apart, and that is the padded stored width, not the image's own
    // width. Each texel is 4 bytes.
    const std::uint8_t* p = texture.pixels + (std::size_t(row) * texture.width + column) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A recognisable value per texel and channel, so shifted rows or columns show.
std::uint8_t pattern(int row, int column, int channel) {
    // For example, row 1, column 2, channel 0 gives 7 + 6 + 0 + 1 = 14. Large sums wrap modulo 256
    // through the cast.
    return static_cast<std::uint8_t>(row * 7 + column * 3 + channel * 61 + 1);
}

// What the loader must produce for a texel of an image with `components` channels.
Rgba expected_rgba(int row, int column, int components) {
    const std::uint8_t first = pattern(row, column, 0);
    switch (components) {
        // Grey expands to equal RGB with opaque alpha, grey plus alpha keeps its second channel as
        // alpha, and RGB gets an alpha of 255.
        case 1: return {first, first, first, 255};
        case 2: return {first, first, first, pattern(row, column, 1)};
        case 3: return {first, pattern(row, column, 1), pattern(row, column, 2), 255};
        default: return {first, pattern(row, column, 1), pattern(row, column, 2), pattern(row, column, 3)};
    }
}

std::string write_png(int width, int height, int components) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * components);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            for (int c = 0; c < components; ++c)
                pixels[(std::size_t(row) * width + column) * components + c] = pattern(row, column, c);
    const std::string path = (kel::test::make_temp_dir("png") / "image.png").string();
    // The rows are tightly packed, so the stride is width × components. stbi_write_png returns
    // zero on failure.
    EXPECT_NE(stbi_write_png(path.c_str(), width, height, components, pixels.data(), width * components), 0);
    return path;
}

// 16×16 texels in 4×4 cells: the cell is black when row/4 + column/4 is even and magenta when it
// is odd. For example (15, 8) is cell (3, 2), odd, so magenta, and (15, 12) is cell (3, 3), even,
// so black. No padding is applied, so unpadded_width stays 0.
TEST(TextureLoader, MissingTextureIsABuiltInCheckerboard) {
    auto texture = adopt_as<TextureResource>(kel::load_texture_resource("missing_texture"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 16);
    EXPECT_EQ(texture->height, 16);
    EXPECT_EQ(texture->channels, 4);
    EXPECT_EQ(texture->unpadded_width, 0);
    EXPECT_EQ(texture->uv_correction_padding_x, 0.0f);
    EXPECT_TRUE(texture->owns_pixels);
    EXPECT_EQ(texel(*texture, 0, 0), kBlack);
    EXPECT_EQ(texel(*texture, 0, 3), kBlack);
    EXPECT_EQ(texel(*texture, 0, 4), kMagenta);
    EXPECT_EQ(texel(*texture, 4, 0), kMagenta);
    EXPECT_EQ(texel(*texture, 5, 6), kBlack);
    EXPECT_EQ(texel(*texture, 15, 8), kMagenta);
    EXPECT_EQ(texel(*texture, 15, 12), kBlack);
}

TEST(TextureLoader, DecodesToRgbaAndPadsRowsToAPowerOfTwoWithMagenta) {
    struct Case {
        int width, height, components;
        int stored_width;
        float correction;
    };
    // The stored width is the next power of two at or above the width, and the correction is width
    // / stored width: 100 → 128 gives 0.78125, 3 → 4 gives 0.75, and 64 and 1 are already powers
    // of two, so they give 1.0.
    const Case cases[] = {
        {100, 50, 4, 128, 0.78125f},
        {64, 30, 3, 64, 1.0f},
        {3, 2, 1, 4, 0.75f},
        {1, 1, 2, 1, 1.0f},
        {129, 3, 3, 256, 129.0f / 256.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.components);
        auto texture = adopt_as<TextureResource>(kel::load_texture_resource(write_png(c.width, c.height, c.components)));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width, c.stored_width);
        EXPECT_EQ(texture->height, c.height);
        EXPECT_EQ(texture->unpadded_width, c.width);
        EXPECT_EQ(texture->channels, 4);
        EXPECT_EQ(texture->uv_correction_padding_x, c.correction);
        EXPECT_TRUE(texture->owns_pixels);
        // The pixel block has to start on a 4-byte boundary.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(texture->pixels) % 4, 0u);
        int mismatches = 0;
        for (int row = 0; row < c.height; ++row) {
            for (int column = 0; column < c.stored_width; ++column) {
                // Columns past the image's own width are padding and must be magenta.
                const Rgba want = column < c.width ? expected_rgba(row, column, c.components) : kMagenta;
                // Every wrong texel is counted, but only the first three per case are reported, so
                // one bad image does not flood the output.
                if (texel(*texture, row, column) != want && ++mismatches <= 3) {
                    ADD_FAILURE() << "texel row " << row << " column " << column;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(TextureLoader, UnreadableOrDamagedFilesFailWithTheReason) {
    const std::string good = write_png(8, 8, 4);
    std::string png_bytes;
    {
        std::ifstream in(good, std::ios::binary);
        // The whole PNG is read into memory so that the truncated case below can keep only its
        // first half.
        png_bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"missing file", (kel::test::make_temp_dir("png") / "absent.png").string(), "Unable to open file"},
        {"not an image", kel::test::write_temp_file("text.png", "hello, not a picture"), ""},
        {"truncated png", kel::test::write_temp_file("cut.png", png_bytes.substr(0, png_bytes.size() / 2)), ""},
        {"empty file", kel::test::write_temp_file("empty.png", ""), ""},
        {"a directory", kel::test::make_temp_dir("png").string(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kel::test::LogCapture capture;
        EXPECT_EQ(kel::load_texture_resource(c.path), nullptr);
        // Only the missing file checks a full reason. The other cases add an empty reason, so only
        // the common prefix of the message is checked.
        EXPECT_EQ(capture.count(kel::LOG_ERROR, std::string("Image loading failed because: ") + c.reason), 1);
    }
}

TEST(TextureLoader, ManagerLoadsFileTexturesOnceAndFailsBadOnes) {
    kel::ResourceManager manager;
    const std::string path = write_png(5, 4, 3);
    // A 5×4 RGB image is stored 8 texels wide. A second load returns the cached handle, and texel
    // (3, 4) lies inside the image's own width.
    const kel::ResourceHandle handle = manager.load(path, kel::ResourceType::Texture);
    ASSERT_TRUE(handle.is_valid());
    EXPECT_EQ(manager.load(path, kel::ResourceType::Texture), handle);
    const TextureResource* texture = manager.get<TextureResource>(handle);
    EXPECT_EQ(texture->width, 8);
    EXPECT_EQ(texel(*texture, 3, 4), expected_rgba(3, 4, 3));
    manager.unload_resource(handle);

    kel::test::LogCapture capture;
    // A junk file makes the manager log its generic "Resource not valid!" error and return a null
    // handle.
    EXPECT_TRUE(manager.load(kel::test::write_temp_file("bad.png", "junk"), kel::ResourceType::Texture).is_null());
    EXPECT_EQ(capture.count(kel::LOG_ERROR, "Resource not valid!"), 1);
}

}  // namespace
