// qbsp: compiles a map source into a compiled map (version 29, or BSP2 for maps past its limits).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "map_compiler.h"

int main(int argc, char** argv) {
    bool verbose = true;
    mapc::CompileOptions options;
    std::string paths[2];
    int count = 0;
    // Options may appear anywhere. The first two other arguments are the source and output paths,
    // and a lone '-' counts as a path.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-noverbose") == 0) verbose = false;
        else if (std::strcmp(argv[i], "-verbose") == 0) verbose = true;
        else if (std::strcmp(argv[i], "-notjunc") == 0) options.repair_tjunctions = false;
        else if (argv[i][0] == '-' && argv[i][1] != '\0') std::fprintf(stderr, "qbsp: ignoring option %s\n", argv[i]);
        else if (count < 2) paths[count++] = argv[i];
        else {
            std::fprintf(stderr, "qbsp: too many arguments\n");
            return 2;
        }
    }
    // Exit code 2 means a usage error, 1 a failed compile and 0 success.
    if (count == 0) {
        std::fprintf(stderr, "usage: qbsp [-noverbose] [-notjunc] <source.map> [<compiled.bsp>]\n");
        return 2;
    }
    // Without an output path, the extension after the last '/' is replaced: "maps/e1m1.map" gives
    // "maps/e1m1.bsp", while "maps.v2/start" has no extension and gives "maps.v2/start.bsp".
    if (count == 1) {
        paths[1] = paths[0];
        const size_t dot = paths[1].rfind('.');
        const size_t slash = paths[1].rfind('/');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) paths[1].resize(dot);
        paths[1] += ".bsp";
    }
    const auto start = std::chrono::steady_clock::now();
    mapc::CompileStats stats;
    std::string error;
    const bool ok = mapc::compile_map_file(paths[0], paths[1], stats, error, options);
    // Warnings are printed before the error, so those gathered before a failure are still shown.
    for (const std::string& w : stats.warnings) std::fprintf(stderr, "qbsp: warning: %s\n", w.c_str());
    if (!ok) {
        std::fprintf(stderr, "qbsp: error: %s\n", error.c_str());
        return 1;
    }
    // The time covers the whole compile call, including reading the source and writing the output.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (verbose) {
        std::printf("qbsp: %s -> %s: %zu brushes, %zu models, %zu faces, %.2f s\n", paths[0].c_str(),
                    paths[1].c_str(), stats.brushes, stats.models, stats.faces, seconds);
        std::printf("qbsp: %s written as %s: %s\n", paths[1].c_str(), kel::bsp::layout_name(stats.layout),
                    stats.layout_reason.c_str());
        std::printf("qbsp: T-junctions: %zu points added to edges, %zu faces cut\n", stats.tjunction_points,
                    stats.tjunction_splits);
    }
    return 0;
}
