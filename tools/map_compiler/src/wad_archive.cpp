#include "wad_archive.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <strings.h>

namespace mapc {
namespace {

template <typename T>
T read_le(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

bool read_file(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    f.seekg(0, std::ios::end);
    const std::streamoff size = f.tellg();
    if (size < 0) return false;
    f.seekg(0);
    out.resize(static_cast<size_t>(size));
    return static_cast<bool>(f.read(reinterpret_cast<char*>(out.data()), size));
}

std::string name_field(const std::uint8_t* p) {
    size_t n = 0;
    while (n < 16 && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

bool WadArchive::load(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> data;
    if (!read_file(path, data)) {
        error = path + ": cannot be read";
        return false;
    }
    if (data.size() < 12 || std::memcmp(data.data(), "WAD2", 4) != 0) {
        error = path + ": not a WAD2 archive";
        return false;
    }
    const std::int32_t count = read_le<std::int32_t>(data.data() + 4);
    const std::int32_t dir = read_le<std::int32_t>(data.data() + 8);
    if (count < 0 || dir < 0 || static_cast<std::uint64_t>(dir) + 32ull * static_cast<std::uint64_t>(count) > data.size()) {
        error = path + ": directory lies outside the file";
        return false;
    }
    // Entries of a well-formed archive do not overlap: their pixels fit in the file. Damaged
    // entries sharing bytes would otherwise multiply the memory taken.
    std::uint64_t byte_budget = data.size();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = data.data() + dir + 32 * i;
        if (entry[12] != 0x44) continue;
        const std::int32_t offset = read_le<std::int32_t>(entry);
        if (offset < 0 || static_cast<std::uint64_t>(offset) + 40 > data.size()) {
            error = path + ": texture entry " + name_field(entry + 16) + " lies outside the file";
            return false;
        }
        const std::uint8_t* header = data.data() + offset;
        MipTextureData tex;
        tex.name = name_field(entry + 16);
        tex.width = read_le<std::uint32_t>(header + 16);
        tex.height = read_le<std::uint32_t>(header + 20);
        if (tex.width == 0 || tex.height == 0 || tex.width > 4096 || tex.height > 4096 ||
            tex.width % 8 != 0 || tex.height % 8 != 0) {
            error = path + ": texture " + tex.name + " has an unusable size";
            return false;
        }
        std::uint64_t pixel_bytes = 0;
        for (int level = 0; level < 4; ++level)
            pixel_bytes += static_cast<std::uint64_t>(tex.width >> level) * (tex.height >> level);
        if (pixel_bytes > byte_budget) {
            error = path + ": texture " + tex.name + ": the textures claim more bytes than the file holds";
            return false;
        }
        byte_budget -= pixel_bytes;
        // Rebuild the record in the standard layout: header, then levels 0..3 back to back.
        tex.record.assign(40, 0);
        std::memcpy(tex.record.data(), tex.name.c_str(), std::min<size_t>(tex.name.size(), 15));
        std::memcpy(tex.record.data() + 16, &tex.width, 4);
        std::memcpy(tex.record.data() + 20, &tex.height, 4);
        std::uint32_t next = 40;
        for (int level = 0; level < 4; ++level) {
            const std::uint32_t mip_offset = read_le<std::uint32_t>(header + 24 + 4 * level);
            const std::uint64_t size = static_cast<std::uint64_t>(tex.width >> level) * (tex.height >> level);
            if (static_cast<std::uint64_t>(offset) + mip_offset + size > data.size()) {
                error = path + ": texture " + tex.name + " has pixels outside the file";
                return false;
            }
            std::memcpy(tex.record.data() + 24 + 4 * level, &next, 4);
            tex.record.insert(tex.record.end(), data.begin() + offset + mip_offset,
                              data.begin() + offset + mip_offset + static_cast<std::ptrdiff_t>(size));
            next += static_cast<std::uint32_t>(size);
        }
        m_textures.push_back(std::move(tex));
    }
    return true;
}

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
    const std::string folder = slash == std::string::npos ? "." : map_path.substr(0, slash);
    std::vector<std::string> candidates_tried;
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
    size_t start = 0;
    while (start <= wad_value.size()) {
        size_t end = wad_value.find(';', start);
        if (end == std::string::npos) end = wad_value.size();
        const std::string part = wad_value.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        const size_t cut = part.find_last_of("/\\");
        const std::string base = cut == std::string::npos ? part : part.substr(cut + 1);
        if (!try_load(folder + "/" + part) && !try_load(folder + "/" + base)) missing.push_back(part);
    }
}

const MipTextureData* TextureLibrary::find(const std::string& name) const {
    for (const auto& a : m_archives)
        if (const MipTextureData* t = a.find(name)) return t;
    return nullptr;
}

}  // namespace mapc
