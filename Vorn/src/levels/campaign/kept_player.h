#pragma once
// The player as he is carried into a rebuilt or reloaded level: where he stood, where
// he looked, and what he had. The level's begin-play puts him back (put_back_kept_player).
#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "levels/campaign/campaign.h"

namespace vorn {

struct KeptPlayer {
    glm::vec3 position{0.0f};
    glm::quat body = glm::identity<glm::quat>();
    glm::quat view = glm::identity<glm::quat>();
    std::int32_t health = 0;
    std::int32_t default_keys = 0;
    std::int32_t boss_keys = 0;
    CarriedKit kit;
};

// Kept for the next level that begins.
void keep_player(const KeptPlayer& kept);

}  // namespace vorn
