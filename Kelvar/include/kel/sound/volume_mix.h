#pragma once
// The player's volume levels: a master level over two buses, music (flat looping
// sounds) and effects (every other sound). Sounds started by the audio player
// system are recorded with their own volume, so a change of the levels reaches the
// sounds already playing.
#include <cstdint>

namespace kel {

class AudioManager;

struct VolumeMix {
    float master = 1.0f;
    float music = 1.0f;
    float effects = 1.0f;

    float gain(bool music_bus) const { return master * (music_bus ? music : effects); }
};

VolumeMix& volume_mix();

// Notes a started channel with the volume it was asked for, before the mix, and
// forgets the channels the manager no longer has.
void record_mixed_channel(const AudioManager& audio_manager, std::int32_t channel_id, float volume, bool music_bus);
// Sets every recorded channel that still plays to its volume under the current mix.
void apply_volume_mix(AudioManager& audio_manager);

}  // namespace kel
