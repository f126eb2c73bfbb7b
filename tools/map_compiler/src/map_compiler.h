#pragma once
// Compiles a map source into a version-29 compiled map.
#include <string>
#include <vector>

#include "map_formats.h"
#include "geometry.h"
#include "map_source.h"
#include "portal_file.h"

namespace mapc {

struct CompileStats {
    size_t brushes = 0;
    size_t models = 0;
    size_t faces = 0;
    std::vector<std::string> warnings;
    std::vector<Vec3> leak_path;  // from an entity to the void, when the map is not sealed
    size_t tjunction_points = 0;  // points added to edges where faces met in a T
    size_t tjunction_splits = 0;  // faces cut so that the engine's fan draws them without cracks
    std::vector<double> texinfo_min_light;  // per texture info, for light's side file (0 = none)
    bool leaked = false;       // an entity reaches the void around the map
    bool has_portals = false;  // false when the map leaks: the outside is open, vis has nothing to do
    PortalFile portals;        // the world's openings between leaves, for vis
    bsp::Layout layout = bsp::Layout::V29;  // the layout the map is written in
    std::string layout_reason;              // and why
};

struct CompileOptions {
    bool repair_tjunctions = true;  // qbsp -notjunc turns it off
};

// Reads map_path, writes bsp_path and, when the map is sealed, the portal file beside it.
// False with a message naming the file and line or brush.
bool compile_map_file(const std::string& map_path, const std::string& bsp_path, CompileStats& stats,
                      std::string& error, const CompileOptions& options = {});

// The same from source text already in memory; fills bsp instead of writing a file.
bool compile_map_text(const std::string& text, const std::string& map_path, BspData& bsp, CompileStats& stats,
                      std::string& error, const CompileOptions& options = {});

// A brush entity's own minimum light ("_minlight" or "minlight", 0 = none); worldspawn's "light"
// is the world's, which light reads from the entity text itself.
double entity_min_light(const MapEntity& e);

// Entities whose brushes the compiler merges into the world.
bool is_world_group_class(const std::string& classname);

}  // namespace mapc
