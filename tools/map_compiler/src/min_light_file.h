#pragma once
// The minimum light of faces whose entity set one (a "_minlight" on func_detail, func_group or
// any brush entity): qbsp gives such faces texture infos of their own and lists them in a side
// file beside the compiled map, since the entity itself does not reach the compiled map when its
// brushes join the world. light reads it back.
//
// Text, one line per texture info with a minimum light: "<texture info index> <minimum light>",
// after a first line "minlight 1".
#include <string>
#include <vector>

namespace mapc {

// "maps/a.bsp" -> "maps/a.minlight".
std::string min_light_file_path(const std::string& bsp_path);

// Writes the entries above 0; removes a stale file when there are none.
bool write_min_light_file(const std::string& path, const std::vector<double>& per_texinfo, std::string& error);

// Fills `per_texinfo` (texinfo_count entries, 0 = none). A missing file means none; a damaged
// file or an entry naming a missing texture info gives a warning and is left out.
void read_min_light_file(const std::string& path, size_t texinfo_count, std::vector<double>& per_texinfo,
                         std::vector<std::string>& warnings);

}  // namespace mapc
