/*
 * Builds the pieces the generated bench maps are made of: brush and entity blocks in map-source
 * text, a binary texture archive, and small file helpers. box_brush and point_entity return
 * strings that callers join into one map text, with brushes inside an entity block and point
 * entities after it. write_texture_archive builds its whole file in one byte buffer: a 12-byte
 * header, one record per name, then a directory, and writes it at the end.
 */
#include "map_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace genmap {

std::string box_brush(const Box& b, const char* texture) {
    // Three points per side, wound so that the normal points out of the box.
    char buf[1024];
    // Each side's three points share one coordinate: the first side's all have x = x1, so they lie
    // on the plane x = x1. Opposite sides list the second and third points in swapped order, so
    // their normals face opposite ways. The texture name is followed by zero offsets, zero
    // rotation and unit scale.
    std::snprintf(buf, sizeof buf,
                  "{\n( %d 0 0 ) ( %d 1 0 ) ( %d 0 1 ) %s 0 0 0 1 1\n( %d 0 0 ) ( %d 0 1 ) ( %d 1 0 ) %s 0 0 0 1 1\n"
                  "( 0 %d 0 ) ( 0 %d 1 ) ( 1 %d 0 ) %s 0 0 0 1 1\n( 0 %d 0 ) ( 1 %d 0 ) ( 0 %d 1 ) %s 0 0 0 1 1\n"
                  "( 0 0 %d ) ( 1 0 %d ) ( 0 1 %d ) %s 0 0 0 1 1\n( 0 0 %d ) ( 0 1 %d ) ( 1 0 %d ) %s 0 0 0 1 1\n}\n",
                  b.x1, b.x1, b.x1, texture, b.x2, b.x2, b.x2, texture, b.y1, b.y1, b.y1, texture, b.y2, b.y2, b.y2,
                  texture, b.z1, b.z1, b.z1, texture, b.z2, b.z2, b.z2, texture);
    return buf;
}

std::string point_entity(const char* classname, int x, int y, int z, const EntityKeys& keys) {
    std::string text = "{\n\"classname\" \"";
    text += classname;
    text += "\"\n\"origin\" \"" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\"\n";
    // Keys follow the origin in the order given, and duplicates are written as they are.
    for (const auto& [key, value] : keys) text += "\"" + key + "\" \"" + value + "\"\n";
    return text + "}\n";
}

bool write_texture_archive(const std::string& path, const std::vector<const char*>& names) {
    constexpr std::uint32_t kSize = 64;
    constexpr std::uint32_t kHeader = 40;
    // The first 12 bytes are left zero and filled in at the end, once the directory offset is
    // known.
    std::vector<std::uint8_t> data(12, 0);
    std::vector<std::uint32_t> offsets;
    std::uint32_t record_size = kHeader;
    // 40 bytes of header plus four mip levels of 64, 32, 16 and 8 pixels square gives 40 + 4096 +
    // 1024 + 256 + 64 = 5480 bytes per record.
    for (int level = 0; level < 4; ++level) record_size += (kSize >> level) * (kSize >> level);
    for (const char* name : names) {
        offsets.push_back(static_cast<std::uint32_t>(data.size()));
        std::uint8_t header[kHeader] = {};
        // At most 15 characters are copied into the zeroed header, so the name stays terminated.
        std::strncpy(reinterpret_cast<char*>(header), name, 15);
        std::memcpy(header + 16, &kSize, 4);
        std::memcpy(header + 20, &kSize, 4);
        std::uint32_t next = kHeader;
        for (int level = 0; level < 4; ++level) {
            // Mip offsets count from the record's start: 40, 4136, 5160 and 5416.
            std::memcpy(header + 24 + 4 * level, &next, 4);
            next += (kSize >> level) * (kSize >> level);
        }
        data.insert(data.end(), header, header + kHeader);
        // A different palette index per texture, so that surfaces tell apart in pictures.
        data.resize(data.size() + record_size - kHeader, static_cast<std::uint8_t>(offsets.size() * 40));
    }
    // The directory follows the last record; with five textures it starts at 12 + 5 × 5480 =
    // 27412.
    const std::uint32_t directory = static_cast<std::uint32_t>(data.size());
    for (size_t i = 0; i < names.size(); ++i) {
        std::uint8_t entry[32] = {};
        std::memcpy(entry, &offsets[i], 4);
        // Stored size and full size are the same, so the records are uncompressed.
        std::memcpy(entry + 4, &record_size, 4);
        std::memcpy(entry + 8, &record_size, 4);
        entry[12] = 0x44;  // mip texture
        std::strncpy(reinterpret_cast<char*>(entry + 16), names[i], 15);
        data.insert(data.end(), entry, entry + 32);
    }
    std::memcpy(data.data(), "WAD2", 4);
    const std::uint32_t count = static_cast<std::uint32_t>(names.size());
    std::memcpy(data.data() + 4, &count, 4);
    std::memcpy(data.data() + 8, &directory, 4);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // False when the file could not be opened or the write failed.
    return static_cast<bool>(out);
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "a/b/c" gives "a/b", "/a" gives "/", and "a/" gives "a".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool write_text(const std::string& path, const std::string& text) {
    // Binary mode, so newlines are written as they are on every platform.
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

const std::vector<const char*>& bench_textures() {
    // A function-local static, built on the first call and shared by every caller.
    static const std::vector<const char*> names = {"floor", "ceiling", "wall", "box", "door"};
    return names;
}

}  // namespace genmap
