// light: computes the lightmaps of a compiled map and rewrites the file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "map_formats.h"
#include "lighting.h"
#include "min_light_file.h"

int main(int argc, char** argv) {
    bool verbose = true;
    // hardware_concurrency may report 0, hence at least one thread.
    int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-noverbose") == 0) verbose = false;
        else if (std::strcmp(argv[i], "-threads") == 0 && i + 1 < argc) threads = std::atoi(argv[++i]);
        else if (argv[i][0] == '-' && argv[i][1] != '\0') std::fprintf(stderr, "light: ignoring option %s\n", argv[i]);
        else if (path.empty()) path = argv[i];
        else {
            std::fprintf(stderr, "light: too many arguments\n");
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: light [-threads N] <compiled.bsp>\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    mapc::BspData bsp;
    std::string error;
    mapc::LightSettings settings;
    mapc::LightStats stats;
    bool ok = mapc::read_bsp(path, bsp, error);
    // The comma expression records the message and clears ok. Each later step runs only while ok
    // holds, so the message reported is the one from the first failure.
    if (ok && !mapc::light_settings_from_entities(bsp.entities, settings, error)) error = path + ": " + error, ok = false;
    if (ok) {
        // This runs after the entity settings are read, because reading them resets the whole
        // LightSettings and would drop these per-texinfo minimums.
        mapc::read_min_light_file(mapc::min_light_file_path(path), bsp.texinfo.size(), settings.texinfo_min_light,
                            stats.warnings);
        stats.warnings.insert(stats.warnings.end(), settings.warnings.begin(), settings.warnings.end());
    }
    // The styles go into the entity text before lighting and before the file is written, so the
    // file written below carries them.
    if (ok && !mapc::write_assigned_styles(bsp.entities, settings, error)) error = path + ": " + error, ok = false;
    if (ok && !mapc::light_bsp(bsp, settings, threads, stats, error)) error = path + ": " + error, ok = false;
    // A version-29 map whose lighting (or anything else) outgrows the classic limits is
    // rewritten in the large layout; a BSP2 map stays BSP2.
    std::string layout_reason;
    // The layout is chosen only after lighting, so the new lighting data is part of what
    // choose_layout sees.
    if (ok && bsp.layout == mapc::bsp::Layout::V29) {
        const mapc::bsp::LayoutChoice choice = mapc::choose_layout(bsp);
        bsp.layout = choice.layout;
        layout_reason = choice.reason;
    }
    if (ok) ok = mapc::write_bsp(path, bsp, error);
    // Warnings are printed even when a step failed.
    for (const std::string& w : stats.warnings) std::fprintf(stderr, "light: warning: %s: %s\n", path.c_str(), w.c_str());
    if (!ok) {
        std::fprintf(stderr, "light: error: %s\n", error.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (verbose) {
        std::printf("light: %s: %zu lights, %zu faces lit, %zu dark, %zu samples, %.2f s\n", path.c_str(),
                    stats.lights, stats.lit_faces, stats.dark_faces, stats.samples, seconds);
    }
    // layout_reason is set only for maps read as version 29, so a map that was already BSP2 prints
    // nothing here.
    if (bsp.layout == mapc::bsp::Layout::Bsp2 && !layout_reason.empty())
        std::printf("light: %s written as BSP2: %s\n", path.c_str(), layout_reason.c_str());
    return 0;
}
