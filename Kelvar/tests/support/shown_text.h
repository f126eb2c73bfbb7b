#pragma once
// Reads back what create_text put on the screen: the glyph images of one entity
// name, turned into lines of characters by their positions and pictures.
#include <string>
#include <vector>

#include "kel/ecs/registry.h"

namespace kel::test {

// Lines top to bottom. A picture that is no glyph of the font reads as '#'; a
// character the font lacks reads as kUnknownGlyph.
std::vector<std::string> shown_text(entt::registry& registry, const std::string& name);

}  // namespace kel::test
