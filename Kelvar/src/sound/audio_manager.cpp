/*
 * Wraps the audio system: it creates and initialises the system, plays loaded audio resources on
 * channels keyed by increasing integer ids, and drops channels once they stop playing. play_sound
 * looks sounds up through the resource manager, so a sound must be loaded there before it can be
 * played. update has to run regularly so finished channels leave the id table. Methods that call
 * the system check first that it exists.
 */
#include "kel/sound/audio_manager.h"

#include <vector>

#include "kel/core/log.h"
#include "kel/core/profile.h"
#include "kel/resources/audio_resource.h"
#include "kel/resources/resource_manager.h"

namespace kel {

AudioManager::AudioManager(ResourceManager* resources) : m_resources(resources) {
    audio::Result result = audio::system_create(&m_system, audio::kHeaderVersion);
    if (result != audio::Result::Ok) {
        log_format(LOG_ERROR, "Error creating fmod system: %i", static_cast<int>(result));
    }
    if (!m_system) return;
    // Initialisation runs only when a system was created; a failed init is logged but the system
    // is kept.
    result = m_system->init(kMaxChannels, audio::INIT_NORMAL, nullptr);
    if (result != audio::Result::Ok) {
        log_format(LOG_ERROR, "Error initializing fmod system: %i", static_cast<int>(result));
    }
    m_system->set_3d_distances(kReferenceDistance, kRolloff);
}

AudioManager::~AudioManager() {
    if (m_system) m_system->release();
    m_channels.clear();
}

std::int32_t AudioManager::play_sound(ResourceHandle sound, float volume, glm::vec3 position) {
    // The id is taken before the checks, so a failed play still uses one up.
    const std::int32_t id = m_next_channel_id++;
    // A sound whose file failed to load has a null handle: nothing to play.
    if (!m_resources->is_loaded(sound)) {
        log(LOG_ERROR, "Unable to play a sound that is not loaded");
        return -1;
    }
    if (!m_system) {
        log(LOG_ERROR, "Error creating sound channel");
        return -1;
    }
    AudioResource* resource = m_resources->get<AudioResource>(sound);

    audio::Channel channel;
    // The channel starts paused so that position and volume are in place before anything is heard.
    const audio::Result result = m_system->play_sound(resource->sound, true, &channel);
    if (result != audio::Result::Ok || channel.is_null()) {
        log(LOG_ERROR, "Error creating sound channel");
        return -1;
    }
    // 3D attributes are set only for sounds in 3D mode, with zero velocity.
    if (resource->get_mode() & audio::MODE_3D) {
        const glm::vec3 no_velocity(0.0f);
        channel.set_3d_attributes(&position, &no_velocity);
    }
    channel.set_volume(volume);
    channel.set_paused(false);
    m_channels.emplace(id, channel);
    return id;
}

void AudioManager::set_sound_mode(ResourceHandle sound, bool is_3d, bool loop) {
    if (!m_resources->is_loaded(sound)) return;
    m_resources->get<AudioResource>(sound)->set_mode(is_3d, loop);
}

void AudioManager::set_channel_position(std::int32_t channel_id, glm::vec3 position) {
    auto it = m_channels.find(channel_id);
    if (it == m_channels.end()) {
        log(LOG_WARNING, "Unable to find channel when trying to set position");
        return;
    }
    it->second.set_3d_attributes(&position, nullptr);
}

void AudioManager::set_channel_volume(std::int32_t channel_id, float volume) {
    auto it = m_channels.find(channel_id);
    if (it == m_channels.end()) {
        log(LOG_WARNING, "Unable to find channel when trying to set volume");
        return;
    }
    it->second.set_volume(volume);
}

void AudioManager::set_listener(glm::vec3 position, glm::quat rotation) {
    if (!m_system) return;
    // The listener faces +y with +z as up, both turned by the rotation.
    const glm::vec3 forward = rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 up = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    m_system->set_3d_listener_attributes(&position, &forward, &up);
}

void AudioManager::stop_all() {
    for (auto& [id, channel] : m_channels) channel.stop();
    m_channels.clear();
}

void AudioManager::update() {
    KEL_PROFILE_SCOPE("AudioManager::update");
    std::vector<std::int32_t> finished;
    for (const auto& [id, channel] : m_channels) {
        bool playing = false;
        // A channel whose state query fails is treated as finished.
        if (channel.is_playing(&playing) != audio::Result::Ok || !playing) finished.push_back(id);
    }
    // Erasing happens after the loop so the table is not changed while it is being iterated.
    for (std::int32_t id : finished) m_channels.erase(id);
    if (m_system) m_system->update();
}

}  // namespace kel
