/*
 * Finds the texture archives a map names: find_wad_value takes the "wad" value out of the map's
 * entity text, and archive_paths_of_map turns that value into file paths beside the map. The value
 * is first tried as one path relative to the map's directory, then as a semicolon-separated list
 * whose items are cut down to their file names.
 */
#include "kel/resources/wad_paths.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "kel/core/log.h"

namespace kel {

bool find_wad_value(const char* entities, std::size_t capacity, const std::string& map_path,
                    std::string& value) {
    // strnlen bounds the text to capacity, so the scan stops at the buffer's end even without a
    // terminating zero.
    const std::string_view text(entities, strnlen(entities, capacity));
    const std::size_t key = text.find("\"wad\"");
    if (key == std::string_view::npos) {
        log_format(LOG_ERROR, "[%s] the entity text has no \"wad\" key; the map's textures cannot be found",
                   map_path.c_str());
        return false;
    }
    // Skips the five characters of the key plus two more, the separator and the value's opening
    // quote, as in "wad" "base.wad".
    const std::size_t start = key + 7;
    // A key at the very end of the text leaves no room for a value and counts as unclosed.
    const std::size_t end = start <= text.size() ? text.find("\"\n", start) : std::string_view::npos;
    if (end == std::string_view::npos) {
        log_format(LOG_ERROR, "[%s] the \"wad\" value is not closed by a quote and a line feed",
                   map_path.c_str());
        return false;
    }
    value.assign(text.substr(start, end - start));
    return true;
}

std::string map_directory(const std::string& map_path) {
    const std::size_t slash = map_path.rfind('/');
    return slash == std::string::npos ? std::string(".") : map_path.substr(0, slash);
}

std::vector<std::string> archive_paths_of_map(const std::string& map_path, const std::string& value) {
    const std::string directory = map_directory(map_path);
    const std::string direct = directory + "/" + value;
    std::error_code ec;
    if (std::filesystem::is_regular_file(direct, ec)) return {direct};

    std::vector<std::string> paths;
    std::size_t begin = 0;
    // The `<=` also visits an empty item after a trailing semicolon; items with empty file names
    // are skipped.
    while (begin <= value.size()) {
        std::size_t end = value.find(';', begin);
        if (end == std::string::npos) end = value.size();
        const std::string item = value.substr(begin, end - begin);
        const std::size_t cut = item.find_last_of("/\\");
        // Directories in an item are dropped, so dir\base.wad becomes base.wad, looked up in the
        // map's directory.
        const std::string file = cut == std::string::npos ? item : item.substr(cut + 1);
        if (!file.empty()) {
            const std::string candidate = directory + "/" + file;
            if (std::filesystem::is_regular_file(candidate, ec) &&
                std::find(paths.begin(), paths.end(), candidate) == paths.end())
                paths.push_back(candidate);
        }
        begin = end + 1;
    }
    // With no existing file found, the direct path is returned, so the result is never empty.
    if (paths.empty()) paths.push_back(direct);
    return paths;
}

}  // namespace kel
