/*
 * Joins name under the variable's folder, else under HOME and home_fallback, skipping unset or
 * relative values: HOME=/home/p with fallback .local/share gives /home/p/.local/share/<name>.
 */
#include "launch/user_folders.h"

#include <cstdlib>

namespace vorn {

std::string user_folder(const char* variable, const char* home_fallback, const std::string& name) {
    const char* base = std::getenv(variable);
    if (base != nullptr && base[0] == '/') return std::string(base) + "/" + name;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/" + home_fallback + "/" + name;
    return {};
}

}  // namespace vorn
