#pragma once
// Where a map's texture archives are: the "wad" value of its entity text, resolved
// against the map's folder.
#include <cstddef>
#include <string>
#include <vector>

namespace kel {

// The value of the first "wad" key of the entity text (which ends at a NUL or at
// capacity). False, with an error naming the map, when the key is missing or its
// value is not closed by a quote directly followed by a line feed.
bool find_wad_value(const char* entities, std::size_t capacity, const std::string& map_path,
                    std::string& value);

// The folder of a map path: everything before its last '/', or "." when it has none.
std::string map_directory(const std::string& map_path);

// Archive files to load, in the order the map names them. First the folder of the
// map + "/" + the whole value; when that file does not exist, each ';'-separated
// name's file name (after its last '/' or '\') in the map's folder, keeping those
// that exist. When nothing exists, the first rule's path alone, so that the
// archive's own load reports the missing file.
std::vector<std::string> archive_paths_of_map(const std::string& map_path, const std::string& value);

}  // namespace kel
