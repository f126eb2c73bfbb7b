#pragma once
// Where the editor's files lie in the checkout, and reading them, for the editor tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace editor {

namespace fs = std::filesystem;

inline const fs::path kRoot = VORN_SOURCE_DIR;
inline const fs::path kEditorDir = kRoot / "tools/trenchbroom/Vorn";  // copied to the editor's games folder
inline const fs::path kGameDir = kRoot / "Vorn";                       // the game path set in the editor

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file's JSON, or an empty object and a failed check when it is missing or invalid.
inline nlohmann::json read_json(const fs::path& path) {
    const nlohmann::json value = nlohmann::json::parse(read_file(path), nullptr, false);
    EXPECT_FALSE(value.is_discarded()) << path << " is not valid JSON";
    return value.is_discarded() ? nlohmann::json::object() : value;
}

// The array under `key` in the file's JSON (empty when absent), as a value of its own: a loop over
// a member of a temporary would read freed memory.
inline nlohmann::json json_array(const fs::path& path, const char* key) {
    const nlohmann::json value = read_json(path);
    return value.contains(key) && value[key].is_array() ? value[key] : nlohmann::json::array();
}

// A new empty folder under the system's temporary folder.
inline fs::path make_temp_dir(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a folder like " << pattern;
    return pattern;
}

}  // namespace editor
