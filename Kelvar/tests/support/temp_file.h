#pragma once
// Writes fixture files into a fresh temporary folder.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "support/test_paths.h"

namespace kel::test {

inline std::string write_temp_file(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = make_temp_dir("fixture") / name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

}  // namespace kel::test
