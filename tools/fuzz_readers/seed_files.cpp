/*
 * File helpers shared by the fuzz targets. They read and write whole files in binary mode, and
 * find files by extension with a recursive, case-insensitive search whose results are sorted. The
 * same folder contents therefore give the same seeds in the same order. add_file_seeds pairs each
 * file's name with its bytes.
 */
#include <algorithm>
#include <cstring>
#include <fstream>

#include "targets.h"

namespace fuzz {
namespace fs = std::filesystem;

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // A file that cannot be opened yields no bytes, the same as an empty file.
    if (!in) return {};
    Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

void write_file(const fs::path& path, const Bytes& bytes) {
    // Truncating replaces what the last case wrote at the same scratch path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<fs::path> files_with_extension(const fs::path& folder, const std::string& ext) {
    std::vector<fs::path> out;
    std::error_code ec;
    // An empty or missing folder, such as an absent real_data_dir, gives no paths; the error code
    // keeps the check from throwing.
    if (folder.empty() || !fs::is_directory(folder, ec)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        if (!entry.is_regular_file()) continue;
        std::string e = entry.path().extension().string();
        // Lower-cased, so ".MAP" matches; ext must be lower-case with its dot, e.g. ".map".
        std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (e == ext) out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

void add_file_seeds(std::vector<Seed>& seeds, const std::vector<fs::path>& paths) {
    // Only the file name is kept, so files of one name in different folders share a seed name.
    for (const fs::path& p : paths) seeds.push_back({p.filename().string(), read_file(p)});
}

}  // namespace fuzz
