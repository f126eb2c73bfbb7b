/*
 * Starts sounds for audio player components that are flagged to play and not already playing. Each
 * player's mode indexes a table of rules. A rule sets the sound's positional and looping flags,
 * picks the music or effects volume bus, and decides what the play and playing flags become once
 * the sound has started.
 */
#include "kel/ecs/systems.h"

#include <iterator>

#include "kel/core/log.h"
#include "kel/core/profile.h"
#include "kel/ecs/components.h"
#include "kel/sound/audio_manager.h"
#include "kel/sound/volume_mix.h"

namespace kel {

namespace {

struct AudioModeRule {
    bool positional;
    bool looping;
    bool play_after;     // value of `play` once started
    bool playing_after;  // value of `playing` once started
};

// Indexed by AudioMode.
constexpr AudioModeRule kAudioModeRules[] = {
    {false, false, false, false},
    {true, false, false, false},
    {false, true, true, true},
    {true, true, false, true},
};

}  // namespace

void audio_player_system(entt::registry& registry, AudioManager& audio_manager) {
    KEL_PROFILE_SCOPE("void audio_player_system(entt::registry&, AudioManager&)");
    registry.view<AudioPlayerComponent>().each([&audio_manager](AudioPlayerComponent& player) {
        if (!player.play || player.playing) return;
        const int mode = static_cast<int>(player.mode);
        if (mode < 0 || mode >= int(std::size(kAudioModeRules))) {
            log(LOG_ERROR, "Audio Player Component attempted to play an unknown setting");
            return;
        }
        const AudioModeRule& rule = kAudioModeRules[mode];
        audio_manager.set_sound_mode(player.sound, rule.positional, rule.looping);
        // Flat looping sounds are the music; the player's volume levels scale both buses.
        const bool music_bus = rule.looping && !rule.positional;
        const std::int32_t channel =
            audio_manager.play_sound(player.sound, player.volume * volume_mix().gain(music_bus), player.position);
        record_mixed_channel(audio_manager, channel, player.volume, music_bus);
        // Modes 0 and 1 clear both flags, so setting play again restarts the sound. Mode 2 leaves
        // both set and mode 3 keeps only playing, so the check at the top skips looping players
        // from then on.
        player.play = rule.play_after;
        player.playing = rule.playing_after;
    });
}

}  // namespace kel
