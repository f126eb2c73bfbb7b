#pragma once
// WAD2 texture archive: every paletted texture converted to RGBA, kept by name.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kel/formats/wad2.h"
#include "kel/resources/resource.h"

namespace kel {

struct WadTexture {
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t channels = 4;
    std::vector<std::uint8_t> pixels;  // width * height * 4, RGBA, rows in file order
};

using WadHeader = wad::Header;

class WadResource : public Resource {
public:
    static constexpr ResourceType kType = ResourceType::Wad;
    static constexpr const char* kDefaultPalettePath = "assets/maps/start.wad";
    // Archives are read whole; a larger file is refused rather than allocated.
    static constexpr std::uint64_t kMaxArchiveBytes = wad::MAX_ARCHIVE_SIZE;

    std::vector<WadTexture> m_wad_textures;
    std::uint8_t m_palette[768] = {};
    WadHeader m_header;

    // Reads the archive at path with the current palette as starting palette. A
    // missing or damaged file is logged; whatever can be read safely is kept. The
    // file is closed before this returns. With palettes_only, textures are skipped.
    void read(const std::string& path, bool palettes_only = false);

    // First texture of that exact name (letter case matters), or null.
    const WadTexture* find_texture(std::string_view name) const;
};

}  // namespace kel
