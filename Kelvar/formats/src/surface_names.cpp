/*
 * Classifies texture names by prefix. A name beginning with "sky" in any letter case counts as
 * sky, and one beginning with '*' counts as liquid.
 */
#include "kel/formats/surface_names.h"

#include <cctype>

namespace kel::bsp {

bool is_sky_texture(std::string_view name) {
    constexpr std::string_view prefix = "sky";
    if (name.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != prefix[i]) return false;
    }
    return true;
}

bool is_liquid_texture(std::string_view name) { return !name.empty() && name.front() == '*'; }

}  // namespace kel::bsp
