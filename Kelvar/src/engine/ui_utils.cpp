/*
 * Loads twenty digit textures into a shared array: slots 0–9 hold plain digits and slots 10–19 the
 * red ones, so red 7 is slot 17.
 */
#include "kel/ui/ui_utils.h"

#include <string>

#include "kel/world/world.h"

namespace kel {

std::array<ResourceHandle, 20> g_number_textures{};

void load_number_textures(World& world) {
    for (int red = 0; red < 2; ++red) {
        for (int digit = 0; digit < 10; ++digit) {
            const std::string path =
                std::string("assets/textures/ui/") + "number_" + std::to_string(digit) + (red ? "_red" : "") + ".png";
            g_number_textures[static_cast<std::size_t>(red * 10 + digit)] =
                world.load_asset(path, ResourceType::Texture, false);
        }
    }
}

}  // namespace kel
