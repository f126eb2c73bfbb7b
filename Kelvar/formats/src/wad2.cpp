/*
 * Reads an archive held in memory. read_file_bytes loads a whole file under a size cap.
 * ArchiveView then copies the header, directory entries and mip texture headers out of the bytes
 * as fixed structs, in host byte order. It returns palettes and mip levels as spans into those
 * bytes, valid only as long as the bytes are. Each read checks its range with inside first and
 * fills the error string on failure. split_value breaks a semicolon-separated list of paths into
 * each path and its bare file name.
 */
#include "kel/formats/wad2.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kel::wad {
namespace {

// True when [offset, offset + size) lies inside a buffer of file_size bytes.
bool inside(std::int64_t offset, std::uint64_t size, std::uint64_t file_size) {
    // It compares size with the room left after offset instead of adding offset and size, so large
    // values cannot wrap. For example, offset 10 and size 8 in a 16-byte file fails because 8 > 6.
    return offset >= 0 && std::uint64_t(offset) <= file_size && size <= file_size - std::uint64_t(offset);
}

}  // namespace

// strnlen stops at 16, so a name that fills all 16 bytes without a NUL still ends there.
std::string fixed_name(const char (&name)[16]) { return std::string(name, strnlen(name, 16)); }

bool read_file_bytes(const std::string& path, std::uint64_t max_size, std::vector<std::uint8_t>& bytes,
                     std::string& error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    long size = -1;
    if (file && std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
    // When fopen fails, size stays -1 and the || stops before fseek, so fseek is never handed a
    // null file; the deleter closes the file on every return.
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        error = path + ": cannot be read";
        return false;
    }
    // The size is checked before resize, so an oversized file fails without allocating.
    if (std::uint64_t(size) > max_size) {
        error = path + ": " + std::to_string(size) + " bytes, more than the " + std::to_string(max_size) +
                " an archive may have";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        error = path + ": cannot be read";
        return false;
    }
    return true;
}

bool ArchiveView::read_header(Header& header) const {
    if (m_bytes.size() < sizeof(Header)) return false;
    std::memcpy(&header, m_bytes.data(), sizeof(Header));
    // Only the fourth magic byte is compared.
    return header.magic[3] == '2';
}

bool ArchiveView::entry(const Header& header, std::int64_t i, DirectoryEntry& out, std::string& error) const {
    // Computed in 64 bits, so a large index or directory offset gives an out-of-range position
    // that inside rejects rather than a wrapped one.
    const std::int64_t at = std::int64_t(header.directory_offset) + i * std::int64_t(DIRECTORY_ENTRY_SIZE);
    if (!inside(at, DIRECTORY_ENTRY_SIZE, m_bytes.size())) {
        char text[96];
        std::snprintf(text, sizeof(text), "directory entry %" PRId64 " of %" PRId32 " lies outside the file", i,
                      header.entry_count);
        error = text;
        return false;
    }
    std::memcpy(&out, m_bytes.data() + at, sizeof(out));
    return true;
}

bool ArchiveView::palette(const DirectoryEntry& entry, std::span<const std::uint8_t>& out,
                          std::string& error) const {
    if (!inside(entry.offset, PALETTE_SIZE, m_bytes.size())) {
        error = "palette " + fixed_name(entry.name) + " lies outside the file";
        return false;
    }
    out = m_bytes.subspan(std::size_t(entry.offset), PALETTE_SIZE);
    return true;
}

bool ArchiveView::texture_header(const DirectoryEntry& entry, bsp::MipTexture& out, std::string& error) const {
    if (!inside(entry.offset, sizeof(out), m_bytes.size())) {
        error = "texture entry " + fixed_name(entry.name) + " lies outside the file";
        return false;
    }
    std::memcpy(&out, m_bytes.data() + entry.offset, sizeof(out));
    return true;
}

bool ArchiveView::mip_level(const DirectoryEntry& entry, const bsp::MipTexture& header, int level,
                            std::span<const std::uint8_t>& out, std::string& error) const {
    // Each level halves both sides. For a 64 x 32 texture, level 2 is 16 x 8, giving 128 texels
    // read from entry.offset + offsets[2].
    const std::uint64_t width = header.width >> level, height = header.height >> level;
    const std::uint64_t texels = width * height;
    const std::int64_t data = std::int64_t(entry.offset) + header.offsets[level];
    if (header.width > 0x7fffffff || header.height > 0x7fffffff || (texels > 0 && !inside(data, texels, m_bytes.size()))) {
        char text[96];
        std::snprintf(text, sizeof(text), " (%" PRIu32 " x %" PRIu32 ") lies outside the file", header.width,
                      header.height);
        error = "texture " + fixed_name(header.name) + text;
        return false;
    }
    // A level with no texels, such as width 2 at level 2, gives an empty span and skips the range
    // check.
    out = texels > 0 ? m_bytes.subspan(std::size_t(data), std::size_t(texels)) : std::span<const std::uint8_t>();
    return true;
}

std::vector<ValuePart> split_value(const std::string& value) {
    std::vector<ValuePart> parts;
    std::size_t begin = 0;
    // Using <= lets the part after the last semicolon be read. begin then passes the end and stops
    // the loop, and empty parts are skipped, so "a;;b" gives two parts.
    while (begin <= value.size()) {
        std::size_t end = value.find(';', begin);
        if (end == std::string::npos) end = value.size();
        std::string name = value.substr(begin, end - begin);
        begin = end + 1;
        if (name.empty()) continue;
        // Either slash or backslash separates directories, so "dir\\x.wad" gives the file name
        // "x.wad".
        const std::size_t cut = name.find_last_of("/\\");
        std::string file_name = cut == std::string::npos ? name : name.substr(cut + 1);
        parts.push_back({std::move(name), std::move(file_name)});
    }
    return parts;
}

}  // namespace kel::wad
