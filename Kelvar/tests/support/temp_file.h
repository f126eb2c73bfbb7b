#pragma once
// Writes fixture files into a fresh temporary folder, and reads or writes a file's text whole.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "support/test_paths.h"

namespace kel::test {

inline std::string write_temp_file(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = make_temp_dir("fixture") / name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// The file's bytes; empty when it cannot be read.
inline std::string read_text_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Replaces the file's bytes with `text`, making its folder first when needed.
inline void write_text_file(const std::filesystem::path& path, std::string_view text) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace kel::test
