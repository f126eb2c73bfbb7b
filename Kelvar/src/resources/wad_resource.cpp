// WAD2 reader. The file is read whole and parsed from memory; every offset and size
// is checked against the file's length, and all textures together may hold no more
// texels than the file has bytes, so a damaged archive yields the entries that lie
// inside the file and nothing is allocated beyond a few times its size.
#include "kel/resources/wad_resource.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "kel/core/log.h"
#include "kel/core/profile.h"
#include "kel/engine/arena.h"
#include "kel/resources/bsp_format.h"
#include "kel/resources/resource_manager.h"

namespace kel {
namespace {

constexpr std::uint8_t kPaletteEntry = 0x40;
constexpr std::uint8_t kTextureEntry = 0x44;
constexpr std::size_t kDirectoryEntrySize = 32;
constexpr std::size_t kPaletteSize = 768;

struct DirectoryEntry {
    std::int32_t offset;
    std::int32_t disk_size;
    std::int32_t size;
    std::uint8_t kind;
    std::uint8_t compression;
    std::uint8_t padding[2];
    char name[16];
};
static_assert(sizeof(DirectoryEntry) == kDirectoryEntrySize);

std::string fixed_name(const char (&name)[16]) { return std::string(name, strnlen(name, 16)); }

bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return false;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
    bytes.resize(static_cast<std::size_t>(size));
    return std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

// True when [offset, offset + size) lies inside a buffer of file_size bytes.
bool inside(std::int64_t offset, std::uint64_t size, std::uint64_t file_size) {
    return offset >= 0 && std::uint64_t(offset) <= file_size && size <= file_size - std::uint64_t(offset);
}

}  // namespace

void WadResource::read(const std::string& path, bool palettes_only) {
    KEL_PROFILE_FUNCTION();
    std::error_code size_error;
    const std::uintmax_t archive_bytes = std::filesystem::file_size(path, size_error);
    if (!size_error && archive_bytes > kMaxArchiveBytes) {
        log_format(LOG_ERROR, "Texture archive %s is larger than %" PRIu64 " MiB, textures will not be parsed",
                   path.c_str(), kMaxArchiveBytes >> 20);
        return;
    }
    std::vector<std::uint8_t> file;
    if (!read_whole_file(path, file)) {
        log_format(LOG_ERROR, "File does not exist: %s", path.c_str());
        return;
    }
    if (file.size() < sizeof(WadHeader)) {
        log(LOG_ERROR, "Wrong WAD format loaded, textures will not be parsed");
        return;
    }
    std::memcpy(&m_header, file.data(), sizeof(WadHeader));
    if (m_header.magic[3] != '2') {
        log(LOG_ERROR, "Wrong WAD format loaded, textures will not be parsed");
        return;
    }
    const std::uint64_t size = file.size();
    // Entries of a well-formed archive do not overlap, so their texels together fit in the
    // file; damaged entries pointing at the same bytes would otherwise multiply the memory.
    std::uint64_t texel_budget = size;
    for (std::int64_t i = 0; i < m_header.entry_count; ++i) {
        const std::int64_t at = std::int64_t(m_header.directory_offset) + i * std::int64_t(kDirectoryEntrySize);
        if (!inside(at, kDirectoryEntrySize, size)) {
            log_format(LOG_ERROR, "[%s] directory entry %" PRId64 " of %" PRId32 " lies outside the file",
                       path.c_str(), i, m_header.entry_count);
            return;
        }
        DirectoryEntry entry;
        std::memcpy(&entry, file.data() + at, sizeof(entry));
        if (entry.kind == kPaletteEntry) {
            log_format(LOG_INFO, "Colour Palette = %s", fixed_name(entry.name).c_str());
            if (!inside(entry.offset, kPaletteSize, size)) {
                log_format(LOG_ERROR, "[%s] palette %s lies outside the file", path.c_str(),
                           fixed_name(entry.name).c_str());
                continue;
            }
            std::memcpy(m_palette, file.data() + entry.offset, kPaletteSize);
        } else if (entry.kind == kTextureEntry && !palettes_only) {
            bsp::MipTexture header;
            if (!inside(entry.offset, sizeof(header), size)) {
                log_format(LOG_ERROR, "[%s] texture entry %s lies outside the file", path.c_str(),
                           fixed_name(entry.name).c_str());
                continue;
            }
            std::memcpy(&header, file.data() + entry.offset, sizeof(header));
            // The texels must lie inside the file, which also bounds width * height.
            const std::uint64_t texels = std::uint64_t(header.width) * header.height;
            const std::int64_t data = std::int64_t(entry.offset) + header.offsets[0];
            if (header.width > 0x7fffffff || header.height > 0x7fffffff ||
                (texels > 0 && !inside(data, texels, size))) {
                log_format(LOG_ERROR, "[%s] texture %s (%" PRIu32 " x %" PRIu32 ") lies outside the file",
                           path.c_str(), fixed_name(header.name).c_str(), header.width, header.height);
                continue;
            }
            if (texels > texel_budget) {
                log_format(LOG_ERROR, "[%s] texture %s: the textures claim more texels than the file holds; skipped",
                           path.c_str(), fixed_name(header.name).c_str());
                continue;
            }
            texel_budget -= texels;
            WadTexture texture;
            texture.name = fixed_name(header.name);
            texture.width = std::int32_t(header.width);
            texture.height = std::int32_t(header.height);
            texture.channels = 4;
            texture.pixels.resize(texels * 4);
            const std::uint8_t* index = file.data() + (texels > 0 ? data : 0);
            for (std::uint64_t t = 0; t < texels; ++t) {
                const std::uint8_t* colour = m_palette + 3 * std::size_t(index[t]);
                std::uint8_t* out = &texture.pixels[t * 4];
                out[0] = colour[0];
                out[1] = colour[1];
                out[2] = colour[2];
                out[3] = 255;
            }
            m_wad_textures.push_back(std::move(texture));
        }
    }
}

const WadTexture* WadResource::find_texture(std::string_view name) const {
    for (const WadTexture& texture : m_wad_textures)
        if (texture.name == name) return &texture;
    return nullptr;
}

Resource* load_wad_resource(const std::string& path) {
    KEL_PROFILE_FUNCTION();
    // The default palette comes from the game's own archive.
    WadResource palette_source;
    palette_source.read(WadResource::kDefaultPalettePath, true);
    WadResource* wad = arena_new<WadResource>();
    if (!wad) return nullptr;
    std::memcpy(wad->m_palette, palette_source.m_palette, sizeof(wad->m_palette));
    wad->read(path);
    return wad;
}

}  // namespace kel
