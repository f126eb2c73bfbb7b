#pragma once
// The text of the campaign's progress file: which level the player reached and the kit he
// entered it with.
//
//   vorn campaign 1
//   map depot.bsp
//   kit carried          ("kit none" for a level entered empty-handed, with no kit lines)
//   armor 35
//   gun 0 12
//   current_gun 0
//   end
//
// The closing "end" tells a whole file from a cut one.
#include <optional>
#include <string>
#include <string_view>

#include "levels/campaign/campaign.h"

namespace vorn {

// The format this game writes and reads; a file of another gives way to a message.
constexpr int kProgressFormat = 1;

struct CampaignProgress {
    // The level, relative to the folder of the campaign's first level.
    std::string map;
    // None: the level was entered empty-handed (the campaign's first level).
    std::optional<CarriedKit> kit;
};

std::string progress_text(const CampaignProgress& progress);

// Returns nothing (and sets `error`) for a text that is not a whole progress file of this
// format: another format, a missing or doubled line, an unknown key, a damaged kit.
std::optional<CampaignProgress> read_progress_text(std::string_view text, std::string& error);

}  // namespace vorn
