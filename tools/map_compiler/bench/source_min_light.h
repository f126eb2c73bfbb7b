#pragma once
// The standard compiler hands the minimum light of grouped brushes to its lighting tool in a side
// file that the reference builds do not include. This recovers it from the map source: a face of
// the compiled map gets the minimum light of the source brush it lies on.
#include <string>
#include <vector>

#include "map_formats.h"

namespace mapc {

// Per texture info of `bsp` (0 = none). False with a message when the source cannot be read.
bool min_light_from_source(const std::string& map_path, const BspData& bsp, std::vector<double>& per_texinfo,
                           std::string& error);

}  // namespace mapc
