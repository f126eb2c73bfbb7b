#include "saves/save_folder.h"

#include <cstdlib>

namespace vorn {

std::string default_save_folder() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home != nullptr && data_home[0] == '/') return std::string(data_home) + "/vorn/saves";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/vorn/saves";
    return {};
}

}  // namespace vorn
