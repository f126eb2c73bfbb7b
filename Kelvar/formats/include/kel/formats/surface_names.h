#pragma once
// Surfaces whose texture name gives them a kind of their own: sky ("sky..." in any case) and
// liquids ("*water", "*lava", "*slime", "*teleport"...). Both are drawn without a lightmap.
#include <string_view>

namespace kel::bsp {

bool is_sky_texture(std::string_view name);
bool is_liquid_texture(std::string_view name);

}  // namespace kel::bsp
