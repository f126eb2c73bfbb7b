#pragma once
// A running level's state as plain values: the player, the kit he entered the level
// with, the enemies still alive, the pickups lying about, the doors, the fog and the
// looping sounds. Captured from one world and put back into another started from the
// same map. Shots and particles in flight are not part of it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "kel/ecs/components.h"
#include "levels/campaign/campaign.h"
#include "levels/campaign/kept_player.h"
#include "levels/game_components.h"

namespace kel {
class World;
}

namespace vorn {

// Where he stood and looked and what he had, as a reload keeps it, and how he moved.
struct SavedPlayer : KeptPlayer {
    glm::vec3 velocity{0.0f};
};

struct SavedTurret {
    glm::vec3 position{0.0f};  // the head's; turrets never move
    glm::quat aim = glm::identity<glm::quat>();
    std::int32_t health = 0;
    TurretState state = TurretState::Sweeping;
    float alert_timer = 0.0f;
    float fire_timer = 0.0f;
    glm::vec3 sweep_direction{1.0f, 0.0f, 0.0f};
};

struct SavedChaser {
    glm::vec3 position{0.0f};
    std::int32_t health = 0;
    ChaserState state = ChaserState::Idle;
    float attack_timer = 0.0f;
    float frame_timer = 0.0f;
    std::int32_t frame = 0;
    bool has_drop = false;
    bool random_drop = false;
    std::int32_t drop_type = 0;
};

// An item or a gun lying about, bobbing above the ground it found.
struct SavedHover {
    glm::vec3 base{-1.0f};
    float time = 0.0f;
};

struct SavedItem {
    std::int32_t item_type = 0;
    std::int32_t amount = 0;
    glm::vec3 position{0.0f};
    SavedHover hover;
};

struct SavedGun {
    std::int32_t gun_type = 0;
    glm::vec3 position{0.0f};
    glm::quat rotation = glm::identity<glm::quat>();
    SavedHover hover;
};

// A door leaf, known by where it stands closed.
struct SavedDoor {
    glm::vec3 closed_position{0.0f};
    glm::vec3 position{0.0f};
    bool locked = false;
    bool is_open = false;
    bool can_play_open_sound = true;
};

struct SavedFog {
    glm::vec3 colour{1.0f};
    float distance = 0.0f;
};

// A looping sound that was playing, started again from its beginning.
struct SavedSound {
    std::string name;  // the entity's name
    std::string path;  // the sound file as the game loaded it
    kel::AudioMode mode = kel::AudioMode::FlatLooping;
    float volume = 0.0f;
    glm::vec3 position{0.0f};
};

struct LevelState {
    SavedPlayer player;
    std::optional<CarriedKit> entry_kit;  // none: the level was started from the main menu
    std::vector<SavedTurret> turrets;
    std::vector<SavedChaser> chasers;
    std::vector<SavedItem> items;
    std::vector<SavedGun> guns;
    std::vector<SavedDoor> doors;
    std::optional<SavedFog> fog;  // none without a renderer
    std::vector<SavedSound> sounds;
};

// The world's level as it stands; nothing when it has no player.
std::optional<LevelState> capture_level(kel::World& world);

// Puts the state into a world just started from the same map (its spawners run):
// the player, enemies, pickups and sounds are set to the saved ones, doors found by
// their closed position take the saved state, and the fog is set.
void restore_level(kel::World& world, const LevelState& state);

}  // namespace vorn
