/*
 * Builds a complete mip texture record in memory: a zeroed header holding the name and the four
 * level offsets, followed by the pixels of all four levels.
 */
#include "placeholder_texture.h"

#include <cstring>

#include "kel/formats/bsp_layout.h"

namespace mapc {
namespace {

// Palette indices of the checkerboard's dark and light squares.
constexpr std::uint8_t kDark = 0, kLight = 15;

}  // namespace

MipTextureData placeholder_texture(const std::string& name) {
    MipTextureData t;
    // At most 15 characters are kept; they are copied into the zeroed header name.
    t.name = name.substr(0, 15);
    t.width = t.height = kPlaceholderSize;
    kel::bsp::MipTexture header{};
    std::memcpy(header.name, t.name.data(), t.name.size());
    header.width = header.height = kPlaceholderSize;
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t level = 0, side = kPlaceholderSize; level < 4; ++level, side /= 2) {
        // Offsets count from the start of the record; with a side of 16 the levels begin 0, 256,
        // 320 and 336 pixel bytes after the header.
        header.offsets[level] = static_cast<std::uint32_t>(sizeof header + pixels.size());
        // Squares of a quarter of the side at every level.
        const std::uint32_t square = side >= 4 ? side / 4 : 1;
        for (std::uint32_t y = 0; y < side; ++y)
            for (std::uint32_t x = 0; x < side; ++x) pixels.push_back(((x / square + y / square) & 1) ? kLight : kDark);
    }
    t.record.resize(sizeof header);
    std::memcpy(t.record.data(), &header, sizeof header);
    t.record.insert(t.record.end(), pixels.begin(), pixels.end());
    return t;
}

}  // namespace mapc
