/*
 * Loads the texture entries of WAD2 archives and gathers the archives a map names.
 * WadArchive::load walks the directory, skips entries that are not textures, checks each texture's
 * size and rebuilds it as a 40-byte header followed by four mip levels.
 * TextureLibrary::load_for_map resolves the map's wad value against the map's folder and keeps
 * each archive that loads. Lookups go archive by archive in load order, so the first archive
 * holding a name wins.
 */
#include "wad_archive.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <strings.h>

#include "kel/formats/wad2.h"

namespace mapc {
namespace {

// Prefixes the path to a message the wad reader has already set and returns false, so a failed
// call is a one-line return.
bool fail(const std::string& path, std::string& error) {
    error = path + ": " + error;
    return false;
}

}  // namespace

bool WadArchive::load(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> data;
    if (!kel::wad::read_file_bytes(path, kel::wad::MAX_ARCHIVE_SIZE, data, error)) return false;
    const kel::wad::ArchiveView archive(data);
    kel::wad::Header header;
    if (!archive.read_header(header)) {
        error = path + ": not a WAD2 archive";
        return false;
    }
    // Shared by all textures: load fails once the texel bytes taken by every level together would
    // exceed the file's size.
    kel::wad::ByteBudget byte_budget(data.size());
    for (std::int32_t i = 0; i < header.entry_count; ++i) {
        kel::wad::DirectoryEntry entry;
        if (!archive.entry(header, i, entry, error)) return fail(path, error);
        if (entry.kind != kel::wad::TEXTURE_KIND) continue;
        kel::bsp::MipTexture mip;
        if (!archive.texture_header(entry, mip, error)) return fail(path, error);
        MipTextureData tex;
        tex.name = kel::wad::fixed_name(entry.name);
        tex.width = mip.width;
        tex.height = mip.height;
        // Widths and heights of 8 to 4096 in multiples of 8 keep level 3, an eighth on each side,
        // at least 1 x 1.
        if (tex.width == 0 || tex.height == 0 || tex.width > 4096 || tex.height > 4096 ||
            tex.width % 8 != 0 || tex.height % 8 != 0) {
            error = path + ": texture " + tex.name + " has an unusable size";
            return false;
        }
        // Rebuild the record in the standard layout: header, then levels 0..3 back to back.
        tex.record.assign(40, 0);
        // At most 15 name bytes are copied into the zeroed 16-byte field, so the name always ends
        // in a zero.
        std::memcpy(tex.record.data(), tex.name.c_str(), std::min<size_t>(tex.name.size(), 15));
        std::memcpy(tex.record.data() + 16, &tex.width, 4);
        std::memcpy(tex.record.data() + 20, &tex.height, 4);
        // Level offsets count from the record's start: for 32 x 16 the levels sit at 40, 552, 680
        // and 712, and the record ends at 720.
        std::uint32_t next = 40;
        for (int level = 0; level < 4; ++level) {
            std::span<const std::uint8_t> texels;
            if (!archive.mip_level(entry, mip, level, texels, error)) return fail(path, error);
            if (!byte_budget.take(texels.size())) {
                error = path + ": texture " + tex.name + ": the textures claim more bytes than the file holds";
                return false;
            }
            std::memcpy(tex.record.data() + 24 + 4 * level, &next, 4);
            tex.record.insert(tex.record.end(), texels.begin(), texels.end());
            next += static_cast<std::uint32_t>(texels.size());
        }
        m_textures.push_back(std::move(tex));
    }
    return true;
}

// The exact pass runs over the whole list first, so an exact match wins even when a
// case-insensitive match comes earlier.
const MipTextureData* WadArchive::find(const std::string& name) const {
    for (const auto& t : m_textures)
        if (t.name == name) return &t;
    for (const auto& t : m_textures)
        if (strcasecmp(t.name.c_str(), name.c_str()) == 0) return &t;
    return nullptr;
}

void TextureLibrary::load_for_map(const std::string& map_path, const std::string& wad_value,
                                  std::vector<std::string>& missing) {
    const size_t slash = map_path.rfind('/');
    // A map path without a slash resolves against the current folder.
    const std::string folder = slash == std::string::npos ? "." : map_path.substr(0, slash);
    // A missing path, a path that is not a regular file, or an archive that fails to load all
    // count as not found; the load error is discarded.
    auto try_load = [&](const std::string& path) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return false;
        WadArchive wad;
        std::string err;
        if (!wad.load(path, err)) return false;
        m_archives.push_back(std::move(wad));
        return true;
    };
    // The engine's own rule first: the whole value below the map's folder.
    if (try_load(folder + "/" + wad_value)) return;
    // Reached only when the whole value fails: each part is tried by its name, then by its
    // file_name, both below the map's folder.
    for (const kel::wad::ValuePart& part : kel::wad::split_value(wad_value)) {
        if (!try_load(folder + "/" + part.name) && !try_load(folder + "/" + part.file_name)) missing.push_back(part.name);
    }
}

const MipTextureData* TextureLibrary::find(const std::string& name) const {
    for (const auto& a : m_archives)
        if (const MipTextureData* t = a.find(name)) return t;
    return nullptr;
}

}  // namespace mapc
