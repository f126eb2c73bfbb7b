#pragma once
// Owns the audio system and every sound started through it. Each start gets a
// channel id that is never reused while the process runs; finished channels are
// forgotten by update().
#include <cstdint>
#include <map>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "kel/audio/audio.h"
#include "kel/resources/resource.h"

namespace kel {

class ResourceManager;

class AudioManager {
public:
    static constexpr int kMaxChannels = 32;
    // Positional sounds in map units: full volume within 150 units (a room), half
    // at 300, a tenth at 1,500.
    static constexpr float kReferenceDistance = 150.0f;
    static constexpr float kRolloff = 1.0f;

    explicit AudioManager(ResourceManager* resources);
    ~AudioManager();
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    // Starts an audio resource; returns its channel id, or -1 when it could not be
    // started (the id is used up either way). Positional sounds are placed at position.
    std::int32_t play_sound(ResourceHandle sound, float volume, glm::vec3 position);
    // Mode for later plays of the sound: positional or flat, looping or once.
    void set_sound_mode(ResourceHandle sound, bool is_3d, bool loop);
    void set_channel_position(std::int32_t channel_id, glm::vec3 position);
    void set_channel_volume(std::int32_t channel_id, float volume);
    // Positional sounds are heard from here, facing along rotation applied to +y
    // with rotation applied to +z up (the camera's axes). Once per frame.
    void set_listener(glm::vec3 position, glm::quat rotation);
    // Forgets channels that stopped, then pumps the audio system. Once per frame.
    void update();
    // Stops every channel: a new level starts without the old level's sounds (its looping
    // music would otherwise play on, and hold a channel, for ever).
    void stop_all();

    // The system sounds are created with; null only if it could not be created.
    audio::System* system() const { return m_system; }
    const std::map<std::int32_t, audio::Channel>& channels() const { return m_channels; }

private:
    ResourceManager* m_resources;
    audio::System* m_system = nullptr;
    std::map<std::int32_t, audio::Channel> m_channels;
    std::int32_t m_next_channel_id = 0;
};

}  // namespace kel
