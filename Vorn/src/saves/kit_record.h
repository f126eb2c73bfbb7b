#pragma once
// The carried kit as lines of a save file's text: "armor N", "gun TYPE AMMO" (one per gun, in
// order) and "current_gun I". Save files of every kind use the same lines for a kit.
#include <optional>
#include <string>
#include <string_view>

#include "levels/campaign/campaign.h"

namespace vorn {

// The kit's lines, each ending in a newline.
std::string kit_lines(const CarriedKit& kit);

// Reads a kit from the lines that kit_lines wrote, within a longer text: lines with other
// keys are left to the caller. Returns nothing (and sets `error`) when a kit line is damaged
// or out of range: a negative value, an unknown gun type, more guns than a player holds, a
// gun in hand that is not one of them.
std::optional<CarriedKit> read_kit_lines(std::string_view text, std::string& error);

}  // namespace vorn
