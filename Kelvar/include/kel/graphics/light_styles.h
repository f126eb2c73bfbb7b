#pragma once
// The classic animated light styles 0-11: one brightness letter per tenth of a second, 'a' dark,
// 'm' normal (12), 'z' about double. Lightmaps store each style's light in a block of its own;
// the map shader scales each block by its style's letter of the moment.
#include <glm/vec3.hpp>

namespace kel {

constexpr int kAnimatedLightStyles = 12;
constexpr int kNormalStyleLetter = 12;  // 'm'

// Letter value (0 for 'a' .. 25 for 'z') of an animated style at a time; normal for other styles.
int light_style_letter(int style, double seconds);

// The letters of styles 0-11 at a time, for the frame block's `style_constants`: component
// s / 4 holds style s in bits 5 * (s % 4) to 5 * (s % 4) + 4 of a whole number below 2^20,
// which a float holds exactly.
glm::vec3 packed_light_styles(double seconds);

}  // namespace kel
