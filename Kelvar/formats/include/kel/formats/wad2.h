#pragma once
// WAD2 texture archives: the header, the directory and the bounds of every entry, read from the
// archive's bytes in memory. The engine and the map tools decide what to do with a damaged entry.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kel/formats/bsp_layout.h"

namespace kel::wad {

constexpr std::uint8_t PALETTE_KIND = 0x40;  // '@'
constexpr std::uint8_t TEXTURE_KIND = 0x44;  // 'D'
constexpr std::size_t HEADER_SIZE = 12;
constexpr std::size_t DIRECTORY_ENTRY_SIZE = 32;
constexpr std::size_t PALETTE_SIZE = 768;
// Larger archives are refused before they are read.
constexpr std::uint64_t MAX_ARCHIVE_SIZE = std::uint64_t(256) << 20;

struct Header {
    char magic[4] = {};
    std::int32_t entry_count = 0;
    std::int32_t directory_offset = 0;
};
static_assert(sizeof(Header) == HEADER_SIZE);

struct DirectoryEntry {
    std::int32_t offset;
    std::int32_t disk_size;
    std::int32_t size;
    std::uint8_t kind;
    std::uint8_t compression;
    std::uint8_t padding[2];
    char name[16];
};
static_assert(sizeof(DirectoryEntry) == DIRECTORY_ENTRY_SIZE);

// A NUL-padded 16-byte name as text.
std::string fixed_name(const char (&name)[16]);

// One archive named by a map's "wad" value, where several are separated by ';': the name as
// written, and its bare file name (editors write paths of their own machine).
struct ValuePart {
    std::string name;
    std::string file_name;
};
// The value's parts, empty ones left out.
std::vector<ValuePart> split_value(const std::string& value);

// Reads a whole file of at most max_size bytes; false with a message naming the path.
bool read_file_bytes(const std::string& path, std::uint64_t max_size, std::vector<std::uint8_t>& bytes,
                     std::string& error);

class ArchiveView {
public:
    explicit ArchiveView(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // False when the file is shorter than the header or its magic's fourth byte is not '2'.
    bool read_header(Header& header) const;
    // Entry i of the directory that the header places; false when it lies outside the file.
    bool entry(const Header& header, std::int64_t i, DirectoryEntry& out, std::string& error) const;
    // The 768 bytes of a palette entry.
    bool palette(const DirectoryEntry& entry, std::span<const std::uint8_t>& out, std::string& error) const;
    // The 40-byte header of a texture entry.
    bool texture_header(const DirectoryEntry& entry, bsp::MipTexture& out, std::string& error) const;
    // The texels of mip level 0..3 of a texture entry, (width >> level) x (height >> level) bytes.
    bool mip_level(const DirectoryEntry& entry, const bsp::MipTexture& header, int level,
                   std::span<const std::uint8_t>& out, std::string& error) const;

private:
    std::span<const std::uint8_t> m_bytes;
};

// Entries of a well-formed archive do not overlap, so their texels together fit in the file;
// damaged entries pointing at the same bytes would otherwise multiply the memory taken.
class ByteBudget {
public:
    explicit ByteBudget(std::uint64_t bytes) : m_left(bytes) {}
    bool take(std::uint64_t bytes) {
        if (bytes > m_left) return false;
        m_left -= bytes;
        return true;
    }

private:
    std::uint64_t m_left;
};

}  // namespace kel::wad
