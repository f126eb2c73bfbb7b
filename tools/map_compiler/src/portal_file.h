#pragma once
// The portal file (PRT1 text) that qbsp writes beside a compiled map for the vis tool and for
// editors: the openings between the world's visible leaves.
#include <string>
#include <vector>

#include "geometry.h"

namespace mapc {

struct LeafPortal {
    // Visible-leaf numbers, counting from 0 for leaf 1 of the compiled map. The winding's plane
    // (winding_plane) faces leaves[0].
    int leaves[2] = {0, 0};
    Winding winding;
};

struct PortalFile {
    int leaf_count = 0;  // the world's visible leaves
    std::vector<LeafPortal> portals;
};

// "<map>.prt" for "<map>.bsp" (the last three characters replaced, as for the other companions).
std::string portal_file_path(const std::string& bsp_path);

std::string portal_text(const PortalFile& file);
bool write_portal_file(const std::string& path, const PortalFile& file, std::string& error);

// Parses PRT1 text; false with a message naming the line on anything malformed or out of range.
bool parse_portal_text(const std::string& text, PortalFile& out, std::string& error);
bool read_portal_file(const std::string& path, PortalFile& out, std::string& error);

}  // namespace mapc
