// Image files to RGBA8 textures whose width is a power of two.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include <stb_image.h>

#include "kel/core/log.h"
#include "kel/core/profile.h"
#include "kel/platform/arena.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"

namespace kel {
namespace {

// Every texture is stored with four bytes per pixel, the channel count requested from stb_image.
constexpr int kChannels = 4;
constexpr std::size_t kPixelAlignment = 16;
// Magenta fills the padding columns and half the squares of the missing-texture checkerboard.
constexpr std::uint8_t kMagenta[kChannels] = {255, 0, 255, 255};
constexpr std::uint8_t kBlack[kChannels] = {0, 0, 0, 255};

// Takes ownership of `pixels`: they are released if the texture cannot be allocated, and are
// otherwise marked as owned by the texture.
TextureResource* make_texture(std::uint8_t* pixels, int width, int height, int unpadded_width,
                              float correction) {
    TextureResource* texture = arena_new<TextureResource>();
    if (!texture) {
        arena_release(pixels);
        return nullptr;
    }
    texture->uv_correction_padding_x = correction;
    texture->unpadded_width = unpadded_width;
    texture->width = width;
    texture->height = height;
    texture->channels = kChannels;
    texture->pixels = pixels;
    texture->owns_pixels = true;
    return texture;
}

// 16 x 16 checkerboard of 4 x 4 squares, black in the top-left corner.
TextureResource* make_missing_texture() {
    constexpr int kSize = 16;
    auto* pixels = static_cast<std::uint8_t*>(arena_allocate(kSize * kSize * kChannels, kPixelAlignment));
    if (!pixels) return nullptr;
    for (int i = 0; i < kSize * kSize; ++i) {
        const int row = i / kSize;
        const int column = i % kSize;
        // Squares alternate every 4 pixels in each direction: row 5, column 2 gives bits 1 and 0,
        // so it is magenta, while row 0, column 0 is black.
        const bool magenta = ((row >> 2) & 1) != ((column >> 2) & 1);
        std::memcpy(pixels + i * kChannels, magenta ? kMagenta : kBlack, kChannels);
    }
    // This generated texture is given an unpadded width and u correction of 0, unlike decoded
    // images.
    return make_texture(pixels, kSize, kSize, 0, 0.0f);
}

// Copies the decoded rows into arena memory, each row padded with magenta up to
// the next power of two so the renderer can scale u by width / padded width.
TextureResource* make_padded_texture(const std::uint8_t* decoded, int width, int height) {
    // A width of 100 pads to 128; a width of zero stays zero and is then rejected by the byte
    // check.
    const std::uint64_t padded_width = width == 0 ? 0 : std::bit_ceil(static_cast<std::uint64_t>(width));
    const std::uint64_t bytes = padded_width * static_cast<std::uint64_t>(height) * kChannels;
    if (padded_width > std::uint64_t(std::numeric_limits<std::int32_t>::max()) ||
        bytes > std::uint64_t(std::numeric_limits<std::int32_t>::max()) || bytes == 0) {
        log_format(LOG_ERROR, "Image loading failed because: %s", "image size not supported");
        return nullptr;
    }
    auto* pixels = static_cast<std::uint8_t*>(arena_allocate(bytes, kPixelAlignment));
    if (!pixels) return nullptr;

    const std::size_t row_bytes = std::size_t(width) * kChannels;
    const std::size_t padded_row_bytes = std::size_t(padded_width) * kChannels;
    for (int row = 0; row < height; ++row) {
        std::uint8_t* out = pixels + std::size_t(row) * padded_row_bytes;
        std::memcpy(out, decoded + std::size_t(row) * row_bytes, row_bytes);
        // Columns from the image width up to the padded width are filled with magenta.
        for (std::size_t at = row_bytes; at < padded_row_bytes; at += kChannels) {
            std::memcpy(out + at, kMagenta, kChannels);
        }
    }
    // For a width of 100 the correction is 100 / 128 = 0.78125.
    const float correction = float(width) / float(padded_width);
    return make_texture(pixels, int(padded_width), height, width, correction);
}

}  // namespace

Resource* load_texture_resource(const std::string& path) {
    KEL_PROFILE_FUNCTION();
    // This reserved path yields the generated checkerboard without touching the file system.
    if (path == "missing_texture") return make_missing_texture();

    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        log_format(LOG_ERROR, "Image loading failed because: %s", "Unable to open file");
        return nullptr;
    }
    // Flipping is reset on each call because stb_image keeps it as global state, so rows stay top
    // to bottom.
    stbi_set_flip_vertically_on_load(0);
    int width = 0;
    int height = 0;
    int file_channels = 0;
    // Requesting 4 channels makes stb_image expand every source format to RGBA; file_channels only
    // reports the file's own count.
    stbi_uc* decoded = stbi_load_from_file(file, &width, &height, &file_channels, kChannels);
    std::fclose(file);
    if (!decoded) {
        const char* reason = stbi_failure_reason();
        log_format(LOG_ERROR, "Image loading failed because: %s", reason ? reason : "unknown error");
        return nullptr;
    }
    TextureResource* texture = make_padded_texture(decoded, width, height);
    // The decoded buffer is freed on both paths, since the padded copy, if any, holds the data.
    stbi_image_free(decoded);
    return texture;
}

}  // namespace kel
