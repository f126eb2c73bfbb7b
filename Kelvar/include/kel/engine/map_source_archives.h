#pragma once
// The texture archives a map source depends on: the "wad" value of its worldspawn,
// resolved as the map compiler resolves it, so that a save of an archive can
// rebuild the map as a save of the source does.
#include <string>
#include <vector>

namespace kel {

// The value of `key` in the first entity (the worldspawn) of .map text. False when
// the entity has no such key or the text is not an entity.
bool worldspawn_value(const std::string& map_text, const std::string& key, std::string& value);

// Every file whose save changes the textures the compiler reads for the map at
// `map_path` given its "wad" `value`: the map's folder + "/" + the whole value when
// that file exists (the compiler then reads it alone); otherwise that path, and for
// each ';'-separated name the name below the map's folder and its file name (after
// its last '/' or '\') in the map's folder, whether they exist yet or not.
std::vector<std::string> archive_files_compiler_reads(const std::string& map_path, const std::string& value);

// The archive files of the source at `source_path` that lie in existing folders
// (empty, logged, when it cannot be read; empty when its worldspawn names no
// archive).
std::vector<std::string> texture_archives_of_source(const std::string& source_path);

}  // namespace kel
