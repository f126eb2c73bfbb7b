#pragma once
// Creating and removing UI entities.
#include <array>

#include "kel/resources/resource.h"

namespace kel {

class World;

// Digit pictures: entries 0-9 "number_<d>.png", 10-19 the red variants.
extern std::array<ResourceHandle, 20> g_number_textures;

// Loads the twenty digit pictures from "assets/textures/ui/".
void load_number_textures(World& world);

}  // namespace kel
