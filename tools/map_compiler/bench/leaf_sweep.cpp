// mapc_leafsweep: compiles pillar fields across pitches and sets of heights and prints a table
// of the leaves our qbsp makes, and leaves per pillar. Fields too large for the version-29
// limits are still counted (the tree is built before the limits are checked).
//   mapc_leafsweep [pillar count] [--ceiling N] [--seed N] [--pitch-step N] [--mixed-only]
//                  [--sources a.map ...]
// Pitches run from 48 to 128 units in steps of --pitch-step (16); --mixed-only keeps to the
// heights 64, 96, 128 and 160. --sources also reports the nodes and leaves of map sources (their
// texture archives are not needed: textures do not change the tree).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "map_compiler.h"
#include "map_text.h"
#include "pillar_grid.h"

namespace {

struct Args {
    int count = 4900;
    int ceiling = 384;
    std::uint64_t seed = 1;
    int pitch_step = 16;
    bool mixed_only = false;
    std::vector<std::string> sources;
};

bool parse_args(int argc, char** argv, Args& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        char* end = nullptr;
        if (a == "--mixed-only") {
            args.mixed_only = true;
        } else if (a == "--sources") {
            while (i + 1 < argc && argv[i + 1][0] != '-') args.sources.push_back(argv[++i]);
            if (args.sources.empty()) return false;
        } else if ((a == "--ceiling" || a == "--seed" || a == "--pitch-step") && i + 1 < argc) {
            const long long v = std::strtoll(argv[++i], &end, 10);
            if (*end != '\0' || v < 1 || v > 65536) return false;
            if (a == "--ceiling") args.ceiling = static_cast<int>(v);
            else if (a == "--seed") args.seed = static_cast<std::uint64_t>(v);
            else args.pitch_step = static_cast<int>(v);
        } else {
            const long long v = std::strtoll(argv[i], &end, 10);
            if (*end != '\0' || v < 1 || v > 100000) return false;
            args.count = static_cast<int>(v);
        }
    }
    return true;
}

std::string join(const std::vector<int>& values) {
    std::string text;
    for (int v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (!parse_args(argc, argv, args)) {
        std::fprintf(stderr, "usage: mapc_leafsweep [pillar count] [--ceiling N] [--seed N] [--pitch-step N] [--mixed-only]\n"
                     "                      [--sources a.map ...]\n");
        return 2;
    }
    std::vector<int> pitches;
    for (int pitch = 48; pitch <= 128; pitch += args.pitch_step) pitches.push_back(pitch);
    std::vector<std::vector<int>> height_sets = {{64, 96, 128, 160}, {64}, {160}, {64, 160}};
    if (args.mixed_only) height_sets.resize(1);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mapc_leafsweep";
    std::filesystem::create_directories(dir);
    if (!genmap::write_texture_archive((dir / genmap::kArchiveName).string(), genmap::bench_textures())) {
        std::fprintf(stderr, "mapc_leafsweep: cannot write into %s\n", dir.c_str());
        return 1;
    }
    std::printf("%d pillars, ceiling %d, seed %llu\n", args.count, args.ceiling,
                static_cast<unsigned long long>(args.seed));
    std::printf("%-6s %-16s %8s %8s %12s %8s\n", "pitch", "heights", "leaves", "faces", "leaves/pillar", "qbsp s");
    int failures = 0;
    for (const auto& heights : height_sets) {
        for (int pitch : pitches) {
            genmap::PillarGridOptions options;
            options.count = args.count;
            options.pitch = pitch;
            options.heights = heights;
            options.ceiling = args.ceiling;
            options.seed = args.seed;
            genmap::PillarGrid grid;
            std::string error;
            if (!genmap::plan_pillar_grid(options, grid, error)) {
                std::fprintf(stderr, "mapc_leafsweep: pitch %d: %s\n", pitch, error.c_str());
                ++failures;
                continue;
            }
            mapc::BspData bsp;
            mapc::CompileStats stats;
            const auto start = std::chrono::steady_clock::now();
            const bool ok = mapc::compile_map_text(genmap::pillar_grid_text(grid), (dir / "pillars.map").string(), bsp,
                                                   stats, error);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Over the version-29 limits the tree is complete; anything else leaves nothing to count.
            if (!ok && error.find("too many") == std::string::npos) {
                std::fprintf(stderr, "mapc_leafsweep: pitch %d: %s\n", pitch, error.c_str());
                ++failures;
                continue;
            }
            std::printf("%-6d %-16s %8zu %8zu %12.3f %8.2f%s\n", pitch, join(heights).c_str(), bsp.leaves.size(),
                        bsp.faces.size(), double(bsp.leaves.size()) / double(grid.pillars.size()), seconds,
                        ok ? "" : "  (over the version-29 limits)");
            std::fflush(stdout);
        }
    }
    for (const std::string& source : args.sources) {
        std::ifstream in(source, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        mapc::BspData bsp;
        mapc::CompileStats stats;
        std::string error;
        if (!in || !mapc::compile_map_text(text.str(), source, bsp, stats, error)) {
            std::fprintf(stderr, "mapc_leafsweep: %s: %s\n", source.c_str(), in ? error.c_str() : "cannot be read");
            ++failures;
            continue;
        }
        std::printf("%s: %zu nodes, %zu leaves, %zu faces\n", source.c_str(), bsp.nodes.size(), bsp.leaves.size(),
                    bsp.faces.size());
    }
    return failures ? 1 : 0;
}
