// Writes the textures embedded in a compiled map as a WAD2 archive, for timing real sources
// whose own archives are not available.
//   mapc_bsp2wad <in.bsp> <out.wad>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "map_formats.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mapc_bsp2wad <in.bsp> <out.wad>\n");
        return 2;
    }
    mapc::BspData bsp;
    std::string error;
    if (!mapc::read_bsp(argv[1], bsp, error)) {
        std::fprintf(stderr, "mapc_bsp2wad: %s\n", error.c_str());
        return 1;
    }
    // The first 12 bytes are held for the header (magic, entry count, directory offset), which is
    // filled in once the directory's position is known.
    std::vector<std::uint8_t> data(12, 0), dir;
    std::uint32_t count = 0;
    for (const auto& t : bsp.textures) {
        // Entries shorter than 40 bytes, the size of a miptex header, are skipped; count only
        // includes textures that are written.
        if (t.size() < 40) continue;
        const std::uint32_t offset = static_cast<std::uint32_t>(data.size()), size = static_cast<std::uint32_t>(t.size());
        data.insert(data.end(), t.begin(), t.end());
        // Each 32-byte directory entry holds the data offset, the size twice (stored and full,
        // since nothing is compressed), a type byte at 12, and a 16-byte name copied from the
        // start of the texture.
        std::uint8_t e[32] = {};
        std::memcpy(e, &offset, 4);
        std::memcpy(e + 4, &size, 4);
        std::memcpy(e + 8, &size, 4);
        e[12] = 0x44;
        std::memcpy(e + 16, t.data(), 16);
        dir.insert(dir.end(), e, e + 32);
        ++count;
    }
    // The directory goes after all texture data, so its offset is the data size at this point.
    const std::uint32_t dir_offset = static_cast<std::uint32_t>(data.size());
    data.insert(data.end(), dir.begin(), dir.end());
    std::memcpy(data.data(), "WAD2", 4);
    std::memcpy(data.data() + 4, &count, 4);
    std::memcpy(data.data() + 8, &dir_offset, 4);
    std::ofstream out(argv[2], std::ios::binary);
    if (!out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
        std::fprintf(stderr, "mapc_bsp2wad: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
