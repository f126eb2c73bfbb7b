#include <algorithm>

#include "levels/game_components.h"

namespace vorn {

// Armour takes four fifths of a hit and health one fifth; without armour the
// player loses the whole amount and a further fifth.
void Player::take_damage(std::int32_t amount) {
    const float a = static_cast<float>(amount);
    const auto armor_loss = static_cast<std::int32_t>(a / 100.0f * 80.0f);
    const auto health_loss = static_cast<std::int32_t>(a / 100.0f * 20.0f);
    const std::int32_t new_armor = std::min(max_armor, std::max(0, armor - armor_loss));
    std::int32_t new_health = armor > 0 ? health - health_loss : health - amount - health_loss;
    new_health = std::min(max_health, std::max(0, new_health));
    armor = new_armor;
    health = new_health;
}

}  // namespace vorn
