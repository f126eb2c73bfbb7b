#include "kel/engine/map_source_archives.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kel/core/log.h"
#include "kel/formats/wad2.h"
#include "kel/resources/wad_paths.h"

namespace kel {
namespace {

// Skips white space and "//" comments; the index of the next token's first character.
std::size_t next_token(const std::string& text, std::size_t at) {
    while (at < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
        } else if (text.compare(at, 2, "//") == 0) {
            at = text.find('\n', at);
            if (at == std::string::npos) return text.size();
        } else {
            break;
        }
    }
    return at;
}

// Reads the quoted string starting at `at` (its opening quote) into `out`; the index
// after its closing quote, or npos when it is not closed.
std::size_t read_quoted(const std::string& text, std::size_t at, std::string& out) {
    const std::size_t close = text.find('"', at + 1);
    if (close == std::string::npos) return std::string::npos;
    out.assign(text, at + 1, close - at - 1);
    return close + 1;
}

void add_once(std::vector<std::string>& paths, const std::string& path) {
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
}

}  // namespace

bool worldspawn_value(const std::string& map_text, const std::string& key, std::string& value) {
    std::size_t at = next_token(map_text, 0);
    if (at >= map_text.size() || map_text[at] != '{') return false;
    ++at;
    for (;;) {
        at = next_token(map_text, at);
        // A brush or the entity's end closes its keys.
        if (at >= map_text.size() || map_text[at] != '"') return false;
        std::string found_key;
        at = read_quoted(map_text, at, found_key);
        if (at == std::string::npos) return false;
        at = next_token(map_text, at);
        if (at >= map_text.size() || map_text[at] != '"') return false;
        std::string found_value;
        at = read_quoted(map_text, at, found_value);
        if (at == std::string::npos) return false;
        if (found_key == key) {
            value = found_value;
            return true;
        }
    }
}

std::vector<std::string> archive_files_compiler_reads(const std::string& map_path, const std::string& value) {
    if (value.empty()) return {};
    const std::string folder = map_directory(map_path);
    const std::string whole = folder + "/" + value;
    std::error_code error;
    if (std::filesystem::is_regular_file(whole, error)) return {whole};
    std::vector<std::string> paths{whole};
    for (const wad::ValuePart& part : wad::split_value(value)) {
        add_once(paths, folder + "/" + part.name);
        if (!part.file_name.empty()) add_once(paths, folder + "/" + part.file_name);
    }
    return paths;
}

std::vector<std::string> texture_archives_of_source(const std::string& source_path) {
    std::ifstream file(source_path, std::ios::binary);
    if (!file) {
        log_format(LOG_ERROR, "Cannot read %s to find its texture archives", source_path.c_str());
        return {};
    }
    std::stringstream text;
    text << file.rdbuf();
    std::string value;
    if (!worldspawn_value(text.str(), "wad", value)) return {};
    // A folder that does not exist cannot be watched; the compiler already reports
    // the archive it could not find there.
    std::vector<std::string> paths = archive_files_compiler_reads(source_path, value);
    std::error_code error;
    std::erase_if(paths, [&error](const std::string& path) {
        return !std::filesystem::is_directory(std::filesystem::path(path).parent_path(), error);
    });
    return paths;
}

}  // namespace kel
