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
#include "kel/formats/surface_names.h"
#include "kel/platform/arena.h"
#include "kel/resources/resource_manager.h"

namespace kel {
namespace {

// Every texel opaque, but colour 0 of a sky texture: that marks the see-through texels of
// the sky's near layer, whatever colour the palette gives it.
WadTexture to_rgba(const bsp::MipTexture& header, std::span<const std::uint8_t> texels,
                   const std::uint8_t (&palette)[768]) {
    WadTexture texture;
    texture.name = wad::fixed_name(header.name);
    const std::uint8_t see_through_alpha = bsp::is_sky_texture(texture.name) ? 0 : 255;
    texture.width = std::int32_t(header.width);
    texture.height = std::int32_t(header.height);
    texture.channels = 4;
    texture.pixels.resize(texels.size() * 4);
    for (std::size_t t = 0; t < texels.size(); ++t) {
        const std::uint8_t* colour = palette + 3 * std::size_t(texels[t]);
        std::uint8_t* out = &texture.pixels[t * 4];
        out[0] = colour[0];
        out[1] = colour[1];
        out[2] = colour[2];
        out[3] = texels[t] == 0 ? see_through_alpha : 255;
    }
    return texture;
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
    std::string error;
    if (!wad::read_file_bytes(path, wad::MAX_ARCHIVE_SIZE, file, error)) {
        if (std::FILE* exists = std::fopen(path.c_str(), "rb")) {
            std::fclose(exists);
            log_format(LOG_ERROR, "%s", error.c_str());
        } else {
            log_format(LOG_ERROR, "File does not exist: %s", path.c_str());
        }
        return;
    }
    const wad::ArchiveView archive(file);
    wad::Header header;
    if (!archive.read_header(header)) {
        log(LOG_ERROR, "Wrong WAD format loaded, textures will not be parsed");
        return;
    }
    m_header = header;
    wad::ByteBudget texel_budget(file.size());
    auto skip = [&] { log_format(LOG_ERROR, "[%s] %s", path.c_str(), error.c_str()); };
    for (std::int64_t i = 0; i < header.entry_count; ++i) {
        wad::DirectoryEntry entry;
        if (!archive.entry(header, i, entry, error)) {
            skip();
            return;
        }
        if (entry.kind == wad::PALETTE_KIND) {
            log_format(LOG_INFO, "Colour Palette = %s", wad::fixed_name(entry.name).c_str());
            std::span<const std::uint8_t> palette;
            if (!archive.palette(entry, palette, error)) {
                skip();
                continue;
            }
            std::memcpy(m_palette, palette.data(), palette.size());
        } else if (entry.kind == wad::TEXTURE_KIND && !palettes_only) {
            bsp::MipTexture texture_header;
            std::span<const std::uint8_t> texels;
            if (!archive.texture_header(entry, texture_header, error) ||
                !archive.mip_level(entry, texture_header, 0, texels, error)) {
                skip();
                continue;
            }
            if (!texel_budget.take(texels.size())) {
                log_format(LOG_ERROR, "[%s] texture %s: the textures claim more texels than the file holds; skipped",
                           path.c_str(), wad::fixed_name(texture_header.name).c_str());
                continue;
            }
            m_wad_textures.push_back(to_rgba(texture_header, texels, m_palette));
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
