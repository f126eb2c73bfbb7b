/*
 * Records the volume and bus asked for on each audio channel, and on each apply_volume_mix call
 * pushes volume times the current mix gain for that bus to the audio manager. Records for channels
 * the manager no longer lists are dropped at that point. A channel that was never recorded is left
 * untouched.
 */
#include "kel/engine/volume_mix.h"

#include <map>

#include "kel/engine/audio_manager.h"

namespace kel {
namespace {

struct MixedChannel {
    float volume = 0.0f;
    bool music_bus = false;
};

std::map<std::int32_t, MixedChannel>& mixed_channels() {
    static std::map<std::int32_t, MixedChannel> channels;
    return channels;
}

}  // namespace

VolumeMix& volume_mix() {
    static VolumeMix mix;
    return mix;
}

void record_mixed_channel(std::int32_t channel_id, float volume, bool music_bus) {
    if (channel_id < 0) return;
    // A later call for the same id replaces the earlier record.
    mixed_channels()[channel_id] = MixedChannel{volume, music_bus};
}

void apply_volume_mix(AudioManager& audio_manager) {
    auto& channels = mixed_channels();
    for (auto it = channels.begin(); it != channels.end();) {
        // Channels the manager has forgotten have finished.
        if (audio_manager.channels().count(it->first) == 0) {
            it = channels.erase(it);
            continue;
        }
        // The stored volume stays unscaled, so applying again after a gain change never compounds
        // the gain.
        audio_manager.set_channel_volume(it->first, it->second.volume * volume_mix().gain(it->second.music_bus));
        ++it;
    }
}

}  // namespace kel
