/*
 * Writes and reads the minimum-light side file. qbsp calls write_min_light_file with one value per
 * texture info, and light calls read_min_light_file with the compiled map's texture-info count to
 * get the same vector back, where zero means none. Both sides rely on the "minlight 1" first line.
 */
#include "min_light_file.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace mapc {
namespace {

constexpr const char* kHeader = "minlight 1";

}  // namespace

std::string min_light_file_path(const std::string& bsp_path) {
    // The ".bsp" suffix is stripped only when something comes before it: "e1m1.bsp" and "e1m1"
    // both give "e1m1.minlight", while ".bsp" alone gives ".bsp.minlight".
    const bool has_extension = bsp_path.size() > 4 && bsp_path.compare(bsp_path.size() - 4, 4, ".bsp") == 0;
    return (has_extension ? bsp_path.substr(0, bsp_path.size() - 4) : bsp_path) + ".minlight";
}

bool write_min_light_file(const std::string& path, const std::vector<double>& per_texinfo, std::string& error) {
    std::string text = std::string(kHeader) + "\n";
    bool any = false;
    for (size_t i = 0; i < per_texinfo.size(); ++i) {
        // Written as !(v > 0) so that zero, negative and NaN entries are all left out.
        if (!(per_texinfo[i] > 0)) continue;
        char line[64];
        std::snprintf(line, sizeof line, "%zu %g\n", i, per_texinfo[i]);
        text += line;
        any = true;
    }
    if (!any) {
        // The result of remove is ignored, since an absent file is the usual case here.
        std::remove(path.c_str());
        return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

void read_min_light_file(const std::string& path, size_t texinfo_count, std::vector<double>& per_texinfo,
                         std::vector<std::string>& warnings) {
    // Zeroed first, so a missing or rejected file leaves every texture info without a minimum
    // light.
    per_texinfo.assign(texinfo_count, 0.0);
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::string line;
    if (!std::getline(in, line) || line != kHeader) {
        warnings.push_back(path + ": not a minimum light file (first line is not \"" + kHeader + "\"); ignored");
        return;
    }
    for (int number = 2; std::getline(in, line); ++number) {
        std::istringstream fields(line);
        long long index = -1;
        double value = 0;
        std::string rest;
        if (!(fields >> index >> value) || (fields >> rest) || index < 0 || !std::isfinite(value)) {
            warnings.push_back(path + ":" + std::to_string(number) + ": expected \"<texture info> <minimum light>\"; "
                               "line ignored");
            continue;
        }
        if (static_cast<unsigned long long>(index) >= texinfo_count) {
            warnings.push_back(path + ":" + std::to_string(number) + ": texture info " + std::to_string(index) +
                               " is not in the map (" + std::to_string(texinfo_count) + "); line ignored");
            continue;
        }
        per_texinfo[static_cast<size_t>(index)] = value;
    }
}

}  // namespace mapc
