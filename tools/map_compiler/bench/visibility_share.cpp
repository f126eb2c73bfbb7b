// Prints, for each compiled map given, how much of the map its visibility lets each open leaf
// see: the mean share of the world's leaves and of the world's faces (through the visible
// leaves' mark surfaces), to compare builds of one source.
#include <cstdio>
#include <string>
#include <vector>

#include "map_formats.h"
#include "vis_lump.h"

int main(int argc, char** argv) {
    // Exit status 2 for wrong usage.
    if (argc < 2) {
        std::fprintf(stderr, "usage: mapc_visshare <compiled.bsp>...\n");
        return 2;
    }
    // Set to 1 if any file fails to read, while the remaining files are still reported.
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        mapc::BspData bsp;
        std::string error;
        if (!mapc::read_bsp(argv[i], bsp, error)) {
            std::fprintf(stderr, "mapc_visshare: %s\n", error.c_str());
            status = 1;
            continue;
        }
        const int leaves = bsp.models[0].visible_leaves;
        const size_t world_faces = static_cast<size_t>(bsp.models[0].face_count);
        if (bsp.visibility.empty() || leaves <= 0) {
            std::printf("%s: %d leaves, no visibility (every leaf sees all)\n", argv[i], leaves);
            continue;
        }
        // One bit per leaf, rounded up: 10 leaves take 2 bytes.
        const size_t row_bytes = static_cast<size_t>(leaves + 7) / 8;
        double leaf_share = 0, face_share = 0;
        int rows = 0;
        std::vector<std::uint8_t> row;
        std::vector<char> face_seen;
        // Leaf 0 is not counted. Bit k of a row stands for leaf k + 1, as the test below reads it.
        for (int leaf = 1; leaf <= leaves; ++leaf) {
            const mapc::bsp::Leaf& l = bsp.leaves[static_cast<size_t>(leaf)];
            // Solid and sky leaves are skipped and do not count towards the mean.
            if (l.contents == mapc::bsp::CONTENTS_SOLID || l.contents == mapc::bsp::CONTENTS_SKY) continue;
            // Leaves without a visibility row, or whose row fails to decompress, are left out as
            // well.
            if (l.vis_offset < 0 || !mapc::decompress_vis_row(bsp.visibility, static_cast<size_t>(l.vis_offset), row_bytes, row))
                continue;
            // Reset for each viewing leaf, so a face marked by several visible leaves counts once.
            face_seen.assign(bsp.faces.size(), 0);
            int seen = 0;
            size_t faces = 0;
            for (int other = 1; other <= leaves; ++other) {
                if (!((row[static_cast<size_t>(other - 1) >> 3] >> ((other - 1) & 7)) & 1)) continue;
                ++seen;
                const mapc::bsp::Leaf& o = bsp.leaves[static_cast<size_t>(other)];
                // Mark-surface ranges and face indices are both bounded by the lump sizes before
                // use.
                for (size_t m = o.first_mark_surface; m < size_t{o.first_mark_surface} + o.mark_surface_count &&
                                                      m < bsp.marksurfaces.size(); ++m) {
                    const size_t f = bsp.marksurfaces[m];
                    if (f < face_seen.size() && !face_seen[f]) { face_seen[f] = 1; ++faces; }
                }
            }
            leaf_share += static_cast<double>(seen) / leaves;
            // A map with no world faces adds 0 here.
            face_share += world_faces ? static_cast<double>(faces) / static_cast<double>(world_faces) : 0.0;
            ++rows;
        }
        // Every leaf was skipped, so there is no mean to print.
        if (rows == 0) {
            std::printf("%s: %d leaves, no rows\n", argv[i], leaves);
            continue;
        }
        std::printf("%s: %d leaves, %zu world faces; per open leaf, visible: %.1f%% of leaves, %.1f%% of faces\n",
                    argv[i], leaves, world_faces, 100.0 * leaf_share / rows, 100.0 * face_share / rows);
    }
    return status;
}
