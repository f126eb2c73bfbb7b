// vis: computes which leaves of a compiled map can see each other, from the portal file qbsp
// wrote beside it, and stores the result in the map's visibility lump.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "map_formats.h"
#include "portal_file.h"
#include "vis_flow.h"
#include "vis_lump.h"

namespace {

// atoi gives 0 for text that is not a number and negatives are clamped to 0, so "-threads x" means
// one thread per core and "-budget -5" means no limit.
unsigned count_argument(const char* text) { return static_cast<unsigned>(std::max(0, std::atoi(text))); }

}  // namespace

int main(int argc, char** argv) {
    bool verbose = true;
    mapc::VisOptions options;
    std::string path;
    // Options may come before or after the path; -threads or -budget as the last argument has no
    // value and falls through to the ignored-option warning, while a lone "-" is taken as the
    // path.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-noverbose") == 0) verbose = false;
        else if (std::strcmp(argv[i], "-fast") == 0) options.mode = mapc::VisMode::Fast;
        else if (std::strcmp(argv[i], "-threads") == 0 && i + 1 < argc) options.threads = count_argument(argv[++i]);
        else if (std::strcmp(argv[i], "-budget") == 0 && i + 1 < argc) options.flow_budget = count_argument(argv[++i]);
        else if (argv[i][0] == '-' && argv[i][1] != '\0') std::fprintf(stderr, "vis: ignoring option %s\n", argv[i]);
        else if (path.empty()) path = argv[i];
        else {
            std::fprintf(stderr, "vis: too many arguments\n");
            // Usage errors exit with 2; read, compute and write failures exit with 1.
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: vis [-fast] [-threads N] [-budget STEPS] [-noverbose] <compiled.bsp>\n");
        return 2;
    }
    // Started before reading, so the reported seconds cover reading, computing and writing the
    // map.
    const auto start = std::chrono::steady_clock::now();
    mapc::BspData bsp;
    std::string error;
    if (!mapc::read_bsp(path, bsp, error)) {
        std::fprintf(stderr, "vis: error: %s\n", error.c_str());
        return 1;
    }
    const std::string prt = mapc::portal_file_path(path);
    struct stat info {};
    if (::stat(prt.c_str(), &info) != 0) {
        // qbsp writes no portals for a map that leaks: the map stays without visibility.
        std::fprintf(stderr, "vis: warning: %s: no portal file (%s): the map leaks or was not compiled by qbsp; "
                             "it keeps no visibility, so every leaf sees every other\n",
                     path.c_str(), prt.c_str());
        // Any visibility already in the map is dropped and the map is written back, so this case
        // still exits 0.
        mapc::clear_visibility(bsp);
        if (!mapc::write_bsp(path, bsp, error)) {
            std::fprintf(stderr, "vis: error: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    mapc::PortalFile portals;
    if (!mapc::read_portal_file(prt, portals, error)) {
        std::fprintf(stderr, "vis: error: %s\n", error.c_str());
        return 1;
    }
    // store_visibility repeats this check, but only after compute_visibility has built the rows;
    // checking here fails before that cost.
    if (!mapc::portal_leaves_match(bsp, portals.leaf_count, error)) {
        std::fprintf(stderr, "vis: error: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    const mapc::VisRows rows = mapc::compute_visibility(portals, options);
    // Short-circuits: the map is written only when the rows were stored, and both calls report
    // through error.
    if (!mapc::store_visibility(bsp, rows, error) || !mapc::write_bsp(path, bsp, error)) {
        std::fprintf(stderr, "vis: error: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (verbose) {
        // Guarded so a map with no leaves prints 0 rather than dividing by zero.
        const double average = rows.leaf_count ? static_cast<double>(rows.visible_pairs()) / rows.leaf_count : 0.0;
        std::printf("vis: %s: %s, %d leaves, %zu portals, %.1f leaves visible on average, %zu bytes, %.2f s\n",
                    path.c_str(), options.mode == mapc::VisMode::Fast ? "fast" : "full", rows.leaf_count,
                    portals.portals.size(), average, bsp.visibility.size(), seconds);
    }
    return 0;
}
