// mapc_genmap: writes generated maps for timing the map tools and the renderer (see the usage
// text): a hall of crates, an open field of pillars, or a playable maze of rooms, each with the
// texture archive it names beside it.
#include <cstdio>
#include <string>

#include "crate_hall.h"
#include "genmap_options.h"
#include "map_text.h"
#include "maze_map.h"
#include "pillar_grid.h"

namespace {

// Writes the map text, then the bench texture archive into the map's folder under the archive name
// the map refers to. It reports which file failed and returns false, and an existing file at
// either path is overwritten.
bool write_map(const std::string& out, const std::string& text) {
    if (!genmap::write_text(out, text)) {
        std::fprintf(stderr, "mapc_genmap: cannot write %s\n", out.c_str());
        return false;
    }
    const std::string archive = genmap::folder_of(out) + "/" + genmap::kArchiveName;
    if (!genmap::write_texture_archive(archive, genmap::bench_textures())) {
        std::fprintf(stderr, "mapc_genmap: cannot write %s\n", archive.c_str());
        return false;
    }
    return true;
}

// Returns 2 when the options cannot give a grid (an option error, as in main) and 1 when a file
// cannot be written. On success it prints the pillar count and grid actually planned.
int write_pillars(const std::string& out, const genmap::PillarGridOptions& options) {
    genmap::PillarGrid grid;
    std::string error;
    if (!genmap::plan_pillar_grid(options, grid, error)) {
        std::fprintf(stderr, "mapc_genmap: %s\n", error.c_str());
        return 2;
    }
    if (!write_map(out, genmap::pillar_grid_text(grid))) return 1;
    std::printf("%s: %zu pillars (%d x %d grid, pitch %d, ceiling %d)\n", out.c_str(), grid.pillars.size(), grid.side,
                grid.side, options.pitch, grid.ceiling);
    return 0;
}

// Same exit codes as write_pillars. maze_source supplies both the text and the brush, door and
// light counts printed on success.
int write_maze(const std::string& out, const genmap::MazeOptions& options) {
    genmap::Maze maze;
    std::string error;
    if (!genmap::plan_maze(options, maze, error)) {
        std::fprintf(stderr, "mapc_genmap: %s\n", error.c_str());
        return 2;
    }
    const genmap::MazeSource source = genmap::maze_source(maze);
    if (!write_map(out, source.text)) return 1;
    std::printf("%s: maze of %zu rooms (%d x %d), %zu passages, %zu world brushes, %zu doors, %zu lights\n",
                out.c_str(), maze.rooms.size(), maze.columns, maze.rows, maze.passages.size(), source.world_brushes,
                source.doors, source.lights);
    return 0;
}

}  // namespace

// A bad command line prints the error followed by the usage text and exits with 2.
int main(int argc, char** argv) {
    std::string error;
    const auto options = genmap::parse_genmap_options(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "mapc_genmap: %s\n%s", error.c_str(), genmap::genmap_usage());
        return 2;
    }
    // Pillars and maze return from their own writers; only the crate hall falls through to the
    // code after the switch.
    switch (options->kind) {
        case genmap::MapKind::Pillars: return write_pillars(options->out, options->pillars);
        case genmap::MapKind::Maze: return write_maze(options->out, options->maze);
        case genmap::MapKind::CrateHall: break;
    }
    // hall.brushes is the number actually written, since the hall's add step stops at the
    // requested count.
    const genmap::CrateHall hall = genmap::crate_hall(options->brushes);
    if (!write_map(options->out, hall.text)) return 1;
    std::printf("%s: %d brushes, %d x %d rooms\n", options->out.c_str(), hall.brushes, hall.side, hall.side);
    return 0;
}
