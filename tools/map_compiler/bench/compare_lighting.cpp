// Re-lights compiled maps with our lighting and compares the result, face by face, with the
// lightmaps already in the files (the standard tools' output: same geometry, so every face has
// the same sample grid). Prints one table row per map.
//   mapc_lightcompare [--relit DIR] [--sources DIR] <map.bsp>...
// With --relit, "ours" is DIR/<name>.bsp, a copy that the light program re-lit, instead of
// lighting in this process. With --sources, the minimum light of grouped brushes comes from
// DIR/<name>.map when it exists (the standard tools pass it in a side file not kept here).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "map_formats.h"
#include "lighting.h"
#include "source_min_light.h"

namespace {

namespace bsp = kel::bsp;

// A face's samples as the engine shows them: every stored style block summed, clamped;
// all zero for a face without a lightmap.
std::vector<double> face_samples(const mapc::BspData& b, size_t face, const mapc::LightmapGrid& grid) {
    std::vector<double> out(grid.bytes(), 0.0);
    const bsp::Face& f = b.faces[face];
    if (f.light_offset < 0) return out;
    for (int style = 0; style < 4 && f.styles[style] != 255; ++style) {
        const size_t first = static_cast<size_t>(f.light_offset) + static_cast<size_t>(style) * grid.bytes();
        for (size_t i = 0; i < out.size() && first + i < b.lighting.size(); ++i)
            out[i] = std::min(255.0, out[i] + b.lighting[first + i]);
    }
    return out;
}

struct Comparison {
    size_t faces = 0;
    double standard_mean = 0, ours_mean = 0;  // mean over faces of each face's mean sample
    double correlation = 0;                    // Pearson, over every sample of every face
    bool flat = false;                         // a side with one value everywhere: no correlation
    double mean_abs_difference = 0;            // per sample
};

Comparison compare(const mapc::BspData& standard, const mapc::BspData& ours) {
    Comparison c;
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (size_t f = 0; f < standard.faces.size(); ++f) {
        if (standard.texinfo[standard.faces[f].texinfo].flags & 1) continue;  // sky and liquids
        const mapc::LightmapGrid grid = mapc::lightmap_grid(standard, f);
        if (grid.bytes() == 0) continue;
        const std::vector<double> x = face_samples(standard, f, grid), y = face_samples(ours, f, grid);
        double fx = 0, fy = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            fx += x[i];
            fy += y[i];
            sxx += x[i] * x[i];
            syy += y[i] * y[i];
            sxy += x[i] * y[i];
            c.mean_abs_difference += std::fabs(x[i] - y[i]);
        }
        sx += fx;
        sy += fy;
        n += static_cast<double>(x.size());
        c.standard_mean += fx / static_cast<double>(x.size());
        c.ours_mean += fy / static_cast<double>(x.size());
        ++c.faces;
    }
    if (c.faces > 0) {
        c.standard_mean /= static_cast<double>(c.faces);
        c.ours_mean /= static_cast<double>(c.faces);
    }
    const double vx = n * sxx - sx * sx, vy = n * syy - sy * sy;
    c.flat = !(vx > 0 && vy > 0);
    c.correlation = c.flat ? 0.0 : (n * sxy - sx * sy) / std::sqrt(vx * vy);
    if (n > 0) c.mean_abs_difference /= n;
    return c;
}

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bsp") == 0) name.resize(name.size() - 4);
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    std::string relit_dir, source_dir;
    int first = 1;
    for (; first + 1 < argc && argv[first][0] == '-'; first += 2) {
        const std::string option = argv[first];
        if (option == "--relit") relit_dir = argv[first + 1];
        else if (option == "--sources") source_dir = argv[first + 1];
        else break;
    }
    if (argc <= first || argv[first][0] == '-') {
        std::fprintf(stderr, "usage: mapc_lightcompare [--relit DIR] [--sources DIR] <map.bsp>...\n");
        return 2;
    }
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::printf("| map | faces | standard mean | ours mean | ours / standard | sample correlation | "
                "mean sample difference | lighting bytes standard / ours | light s |\n"
                "|---|---|---|---|---|---|---|---|---|\n");
    int status = 0;
    for (int i = first; i < argc; ++i) {
        mapc::BspData standard, ours;
        std::string error;
        mapc::LightSettings settings;
        mapc::LightStats stats;
        const auto start = std::chrono::steady_clock::now();
        bool ok = mapc::read_bsp(argv[i], standard, error);
        if (ok && !relit_dir.empty()) {
            ok = mapc::read_bsp(relit_dir + "/" + base_name(argv[i]) + ".bsp", ours, error);
        } else if (ok) {
            ours = standard;
            ok = mapc::light_settings_from_entities(ours.entities, settings, error);
            const std::string source = source_dir + "/" + base_name(argv[i]) + ".map";
            if (ok && !source_dir.empty() && std::filesystem::exists(source))
                ok = mapc::min_light_from_source(source, ours, settings.texinfo_min_light, error);
            ok = ok && mapc::light_bsp(ours, settings, threads, stats, error);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            std::fprintf(stderr, "mapc_lightcompare: %s: %s\n", argv[i], error.c_str());
            status = 1;
            continue;
        }
        const Comparison c = compare(standard, ours);
        char correlation[32];
        std::snprintf(correlation, sizeof correlation, c.flat ? "n/a (flat)" : "%.3f", c.correlation);
        std::printf("| %s | %zu | %.1f | %.1f | %.2f | %s | %.1f | %zu / %zu | %.2f |\n", base_name(argv[i]).c_str(),
                    c.faces, c.standard_mean, c.ours_mean, c.standard_mean > 0 ? c.ours_mean / c.standard_mean : 0.0,
                    correlation, c.mean_abs_difference, standard.lighting.size(), ours.lighting.size(), seconds);
    }
    return status;
}
