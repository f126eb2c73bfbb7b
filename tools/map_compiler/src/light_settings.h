#pragma once
// The lights of a compiled map and the world's lighting keys, read from its entity text.
#include <string>
#include <vector>

#include "dirt.h"
#include "light_sources.h"

namespace mapc {

// Switchable lights (a "targetname" and no "style") get styles from here up, one per name.
constexpr int kFirstSwitchableStyle = 32;
constexpr int kMaxStyle = 254;  // 255 marks an unused style slot

struct LightSettings {
    std::vector<PointLight> lights;
    double min_light = 0;     // every sample of the world, before the range scale
    double angle_scale = 0.5; // default of the lights' angle term
    double sun_light = 0;     // brightness of light coming from sky faces
    Vec3 sun_direction{0, 0, -1};  // the way sunlight travels (unit)
    DirtSettings dirt;
    std::vector<double> model_min_light;    // by model index: a brush entity's own minimum
    std::vector<double> texinfo_min_light;  // by texture info: from qbsp's side file
    // Switchable lights given a style here: entity index in the text, style.
    std::vector<std::pair<size_t, int>> assigned_styles;
    std::vector<std::string> warnings;
};

// Reads lights, spotlight targets, styles and the world's and brush entities' lighting keys.
// False only when the text cannot be parsed.
bool light_settings_from_entities(const std::string& entity_text, LightSettings& out, std::string& error);

// Writes the styles given to switchable lights into their entities' "style" keys, so that the
// game (or any engine) can switch them. Leaves the text as it is when there are none.
bool write_assigned_styles(std::string& entity_text, const LightSettings& settings, std::string& error);

}  // namespace mapc
