#pragma once
// The text bspinfo prints: one section per part of the map, one fact per line.
#include <ostream>

#include "map_summary.h"

namespace bspinfo {

void print_summary(std::ostream& out, const MapSummary& summary);

}  // namespace bspinfo
