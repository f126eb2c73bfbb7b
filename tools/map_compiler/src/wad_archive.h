#pragma once
// Reads the texture entries of WAD2 archives for embedding into a compiled map.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mapc {

// A texture as stored in a compiled map: 40-byte header followed by its four mip levels.
struct MipTextureData {
    std::string name;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> record;
};

class WadArchive {
public:
    // Reads the archive's directory and textures. False with a message on a bad file.
    bool load(const std::string& path, std::string& error);
    // Looks a texture up by exact name, then ignoring letter case.
    const MipTextureData* find(const std::string& name) const;
    size_t size() const { return m_textures.size(); }

private:
    std::vector<MipTextureData> m_textures;
};

// The archives named by a worldspawn "wad" value, found the way the engine does (map folder +
// "/" + value) or, failing that, by each archive's file name in the map's folder.
class TextureLibrary {
public:
    // Loads every archive that can be found; names of those that cannot go into missing.
    void load_for_map(const std::string& map_path, const std::string& wad_value,
                      std::vector<std::string>& missing);
    void add(WadArchive archive) { m_archives.push_back(std::move(archive)); }
    const MipTextureData* find(const std::string& name) const;
    size_t archive_count() const { return m_archives.size(); }

private:
    std::vector<WadArchive> m_archives;
};

}  // namespace mapc
