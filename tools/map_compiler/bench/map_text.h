#pragma once
// Pieces of map-source text for the generated test maps: axis-aligned box brushes, entities, and
// the texture archive the maps name.
#include <string>
#include <utility>
#include <vector>

namespace genmap {

struct Box {
    int x1, y1, z1, x2, y2, z2;
};

// One brush with the six sides of the box, all with the texture.
std::string box_brush(const Box& b, const char* texture);

// A point entity with an origin and further keys, in map-source text.
using EntityKeys = std::vector<std::pair<std::string, std::string>>;
std::string point_entity(const char* classname, int x, int y, int z, const EntityKeys& keys = {});

// Writes a WAD2 archive of 64 x 64 mip textures, one flat colour index per texture.
// False when the file cannot be written.
bool write_texture_archive(const std::string& path, const std::vector<const char*>& names);

// The folder of a file path ("." for a bare name).
std::string folder_of(const std::string& path);

// Writes the text to path; false when it cannot be written.
bool write_text(const std::string& path, const std::string& text);

// The archive every generated map names, and its textures.
inline constexpr const char* kArchiveName = "bench.wad";
const std::vector<const char*>& bench_textures();

}  // namespace genmap
