/*
 * Keeps the base volume and bus of each mixed channel and reapplies them scaled by the global
 * mix's gain for that bus. Channels the audio manager no longer lists are pruned before every
 * record and every apply.
 */
#include "kel/sound/volume_mix.h"

#include <map>

#include "kel/sound/audio_manager.h"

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

// Channels the manager has forgotten have finished.
void forget_finished(const AudioManager& audio_manager) {
    std::erase_if(mixed_channels(), [&audio_manager](const auto& entry) {
        return audio_manager.channels().count(entry.first) == 0;
    });
}

}  // namespace

VolumeMix& volume_mix() {
    static VolumeMix mix;
    return mix;
}

void record_mixed_channel(const AudioManager& audio_manager, std::int32_t channel_id, float volume, bool music_bus) {
    forget_finished(audio_manager);
    // Negative ids, as returned by failed plays, are not recorded; a repeated id replaces its
    // entry.
    if (channel_id >= 0) mixed_channels()[channel_id] = MixedChannel{volume, music_bus};
}

void apply_volume_mix(AudioManager& audio_manager) {
    forget_finished(audio_manager);
    for (const auto& [channel_id, channel] : mixed_channels()) {
        audio_manager.set_channel_volume(channel_id, channel.volume * volume_mix().gain(channel.music_bus));
    }
}

}  // namespace kel
