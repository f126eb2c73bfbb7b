// Sound effects and the music loop, synthesised and encoded to MP3 with lame.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "generators.h"
#include "sound_synth.h"

namespace art {

namespace {

// The shot is long low-passed noise plus a falling sine thump, with a short high-passed crack on
// top. One Rng feeds every noise call, so changing the call order changes the noise.
Buffer shotgun_shot() {
    Buffer b(0.9f);
    Rng rng(101);
    add_noise(b, 0.0f, 0.5f, 1.0f, 0.09f, 3500.0f, 0.0f, rng);
    add_noise(b, 0.0f, 0.05f, 0.6f, 0.015f, 0.0f, 2000.0f, rng);
    add_tone(b, 0.0f, 0.4f, 110.0f, 38.0f, 0.9f, 0.09f, 0);
    // Pump action.
    add_noise(b, 0.45f, 0.03f, 0.35f, 0.01f, 0.0f, 1500.0f, rng);
    // Each pump click pairs a high-passed noise burst with a brief, slightly falling sine, once at
    // 0.45 s and again at 0.6 s.
    add_tone(b, 0.45f, 0.06f, 1900.0f, 1800.0f, 0.12f, 0.02f, 0);
    add_noise(b, 0.6f, 0.03f, 0.4f, 0.01f, 0.0f, 1200.0f, rng);
    add_tone(b, 0.6f, 0.06f, 1500.0f, 1450.0f, 0.12f, 0.02f, 0);
    // Reverb runs before normalise, so the final peak includes the wet signal.
    add_reverb(b, 0.15f);
    normalise(b, 0.9f);
    return b;
}

Buffer sniper_shot() {
    Buffer b(1.4f);
    Rng rng(102);
    add_noise(b, 0.0f, 0.06f, 1.0f, 0.012f, 0.0f, 3000.0f, rng);
    add_noise(b, 0.0f, 0.5f, 0.8f, 0.07f, 2500.0f, 0.0f, rng);
    add_tone(b, 0.0f, 0.6f, 80.0f, 35.0f, 0.8f, 0.18f, 0);
    // A larger reverb mix than the shotgun's gives the longer tail that the 1.4 s buffer leaves
    // room for.
    add_reverb(b, 0.35f);
    normalise(b, 0.9f);
    return b;
}

Buffer gun_pickup() {
    Buffer b(0.5f);
    Rng rng(103);
    // There are two clicks 0.18 s apart. The second uses the higher pitch pair, chosen by
    // comparing t with 0.
    for (float t : {0.0f, 0.18f}) {
        add_noise(b, t, 0.04f, 0.5f, 0.01f, 0.0f, 1500.0f, rng);
        add_tone(b, t, 0.15f, t == 0.0f ? 2200.0f : 3100.0f, t == 0.0f ? 2150.0f : 3000.0f, 0.25f, 0.04f, 0);
        add_tone(b, t, 0.1f, 300.0f, 200.0f, 0.3f, 0.03f, 0);
    }
    normalise(b, 0.85f);
    return b;
}

Buffer item_pickup() {
    Buffer b(0.35f);
    const float notes[3] = {660.0f, 880.0f, 1320.0f};
    // Three square notes start 70 ms apart and each lasts 140 ms, so neighbours overlap. The last
    // ends at 0.14 + 0.14 = 0.28 s, inside 0.35 s.
    for (int i = 0; i < 3; ++i) add_tone(b, i * 0.07f, 0.14f, notes[i], notes[i], 0.5f, 0.08f, 1);
    normalise(b, 0.7f);
    return b;
}

Buffer turret_shot() {
    Buffer b(0.3f);
    Rng rng(104);
    // A square wave drops from 1400 Hz to 180 Hz under a burst of noise band-limited between 500
    // and 6000 Hz.
    add_tone(b, 0.0f, 0.25f, 1400.0f, 180.0f, 0.7f, 0.08f, 1);
    add_noise(b, 0.0f, 0.08f, 0.4f, 0.02f, 6000.0f, 500.0f, rng);
    normalise(b, 0.8f);
    return b;
}

Buffer ricochet() {
    Buffer b(0.5f);
    Rng rng(105);
    add_noise(b, 0.0f, 0.02f, 0.6f, 0.006f, 0.0f, 2500.0f, rng);
    add_tone(b, 0.005f, 0.45f, 2600.0f, 1300.0f, 0.5f, 0.13f, 0);
    add_tone(b, 0.005f, 0.45f, 3900.0f, 1950.0f, 0.15f, 0.09f, 0);
    normalise(b, 0.8f);
    return b;
}

Buffer door_motion(bool opening) {
    Buffer b(1.0f);
    // Different seeds give the opening and closing sounds different noise.
    Rng rng(opening ? 106 : 107);
    // Opening rises from 55 Hz to 72 Hz and closing falls from 70 Hz to 50 Hz. The second saw, an
    // octave up, doubles both ends.
    const float f0 = opening ? 55.0f : 70.0f, f1 = opening ? 72.0f : 50.0f;
    // Decay 0 holds the saw at full level for the whole 0.9 s, apart from the brief attack and
    // release.
    add_tone(b, 0.0f, 0.9f, f0, f1, 0.5f, 0.0f, 2);
    add_tone(b, 0.0f, 0.9f, f0 * 2.0f, f1 * 2.0f, 0.25f, 0.0f, 2);
    add_noise(b, 0.0f, 0.6f, 0.25f, 0.25f, 4000.0f, 800.0f, rng);  // hydraulics
    if (opening) {
        add_noise(b, 0.0f, 0.05f, 0.5f, 0.015f, 1200.0f, 0.0f, rng);
    } else {
        // 0.82 + 0.18 = 1.0 s, so the impact ends exactly at the end of the buffer.
        add_tone(b, 0.82f, 0.18f, 60.0f, 40.0f, 1.0f, 0.06f, 0);  // the door meets the floor
        add_noise(b, 0.82f, 0.15f, 0.7f, 0.04f, 900.0f, 0.0f, rng);
    }
    add_reverb(b, 0.2f);
    normalise(b, 0.8f);
    return b;
}

Buffer door_unlock() {
    Buffer b(0.7f);
    Rng rng(108);
    add_noise(b, 0.0f, 0.06f, 0.8f, 0.02f, 1500.0f, 0.0f, rng);
    add_tone(b, 0.0f, 0.08f, 180.0f, 120.0f, 0.6f, 0.03f, 0);
    // Each chime note has a quieter partial at double its frequency. The second note enters 0.14 s
    // later, and 0.26 + 0.44 fills the 0.7 s buffer.
    add_tone(b, 0.12f, 0.45f, 880.0f, 880.0f, 0.4f, 0.15f, 0);
    add_tone(b, 0.12f, 0.45f, 1760.0f, 1760.0f, 0.1f, 0.1f, 0);
    add_tone(b, 0.26f, 0.44f, 1175.0f, 1175.0f, 0.4f, 0.15f, 0);
    add_tone(b, 0.26f, 0.44f, 2350.0f, 2350.0f, 0.1f, 0.1f, 0);
    normalise(b, 0.8f);
    return b;
}

// Equal temperament with note 69 at 440 Hz: note 45 gives 440 × 2^-2 = 110 Hz.
float midi_hz(int note) { return 440.0f * std::pow(2.0f, (note - 69) / 12.0f); }

// 32 bars at 120 beats per minute: 64 seconds that loop without a seam (tails wrap to the start).
Buffer music() {
    constexpr float kBeat = 0.5f;
    constexpr int kBars = 32;
    // 32 bars × 4 beats × 0.5 s = 64 s.
    Buffer b(kBars * 4 * kBeat);
    Rng rng(109);
    // A minor: Am, Am, F, E per four-bar phrase (roots as MIDI notes).
    const int roots[4] = {45, 45, 41, 40};
    const int chords[4][3] = {{57, 60, 64}, {57, 60, 64}, {53, 57, 60}, {52, 56, 59}};
    const int lead_scale[8] = {69, 72, 74, 76, 79, 81, 76, 74};
    for (int bar = 0; bar < kBars; ++bar) {
        // c selects the chord within the four-bar phrase. section counts eight-bar blocks 0 to 3,
        // and layers are added as it rises.
        const int c = bar % 4;
        const int section = bar / 8;
        const float bar_t = bar * 4 * kBeat;
        // Bass: eighth notes, root and octave.
        for (int e = 0; e < 8; ++e) {
            // Eighth notes 3 and 7 of each bar jump up an octave.
            const int note = roots[c] + ((e % 4 == 3) ? 12 : 0);
            // Each 0.25 s eighth note is held for 90% of its slot so notes stay apart.
            add_tone(b, bar_t + e * kBeat / 2, kBeat / 2 * 0.9f, midi_hz(note), midi_hz(note), 0.32f, 0.18f, 2, true);
        }
        // Drums.
        for (int beat = 0; beat < 4; ++beat) {
            const float t = bar_t + beat * kBeat;
            // The kick on beats 0 and 2 is a sine falling from 120 Hz to 40 Hz. The snare on beats
            // 1 and 3 enters with section 1.
            if (beat % 2 == 0) add_tone(b, t, 0.25f, 120.0f, 40.0f, 0.9f, 0.07f, 0, true);
            if (beat % 2 == 1 && section > 0) add_noise(b, t, 0.2f, 0.35f, 0.06f, 6000.0f, 900.0f, rng, true);
            // The hat plays on every eighth note and is louder on the beat.
            for (int h = 0; h < 2; ++h)
                add_noise(b, t + h * kBeat / 2, 0.05f, h == 0 ? 0.12f : 0.08f, 0.012f, 0.0f, 6000.0f, rng, true);
        }
        // Arpeggio from the second section on.
        if (section >= 1) {
            for (int s = 0; s < 16; ++s) {
                // Sixteen sixteenth notes cycle through the three chord tones. Steps where s % 6
                // is 3, 4 or 5 play an octave up.
                const int note = chords[c][s % 3] + (s % 6 >= 3 ? 12 : 0);
                add_tone(b, bar_t + s * kBeat / 4, kBeat / 4 * 0.8f, midi_hz(note), midi_hz(note), 0.06f, 0.06f, 1, true);
            }
        }
        // Lead melody in the third and fourth sections: two notes per beat picked from the scale.
        if (section >= 2) {
            for (int n = 0; n < 4; ++n) {
                // Slots where rng.below(4) returns 0 stay silent. The lead shares rng with the
                // drum noise, so its draws also shift the noise that follows.
                if (rng.below(4) == 0) continue;
                // The index mixes bar, slot and a random offset modulo 8. For bar 16, slot 0 and
                // offset 0: 48 % 8 = 0, which is note 69. On the fourth chord (c == 3) the note
                // drops a semitone.
                const int note = lead_scale[(bar * 3 + n * 5 + rng.below(3)) % 8] - (c == 3 ? 1 : 0);
                add_tone(b, bar_t + n * kBeat, kBeat * 0.95f, midi_hz(note), midi_hz(note), 0.09f, 0.35f, 2, true);
                // A quieter sine, 0.5% sharp, doubles the saw for a slight detune.
                add_tone(b, bar_t + n * kBeat, kBeat * 0.95f, midi_hz(note) * 1.005f, midi_hz(note) * 1.005f, 0.05f, 0.35f, 0, true);
            }
        }
    }
    normalise(b, 0.85f);
    return b;
}

// Writes the buffer as a WAV in the temp directory, named with the process id, and encodes it to
// the output path. The temp file is removed whether or not encoding worked. Failure goes to
// out.fail and is returned.
bool write_sound(Output& out, const std::string& relative, const Buffer& b, int kbps) {
    const std::filesystem::path wav = std::filesystem::temp_directory_path() /
        ("art_gen_" + std::to_string(::getpid()) + ".wav");
    out.bytes(wav.string(), wav_bytes(b));  // absolute path: Output joins it unchanged
    const bool ok = encode_mp3(wav.string(), out.path(relative).string(), kbps);
    std::filesystem::remove(wav);
    if (!ok) out.fail("lame could not encode " + relative + " (is lame installed?)");
    return ok;
}

}  // namespace

// Every sound is built and written even after an earlier failure. ok ends false if any one of them
// failed.
bool generate_sounds(Output& out) {
    bool ok = true;
    ok &= write_sound(out, "sounds/sfx/shotgun_firing.mp3", shotgun_shot(), 96);
    ok &= write_sound(out, "sounds/audio_sniper.mp3", sniper_shot(), 96);
    ok &= write_sound(out, "sounds/sfx/shotgun_pickup.mp3", gun_pickup(), 96);
    ok &= write_sound(out, "sounds/pickup.mp3", item_pickup(), 96);
    ok &= write_sound(out, "sounds/turret_shot.mp3", turret_shot(), 96);
    ok &= write_sound(out, "sounds/turret_ricochet.mp3", ricochet(), 96);
    ok &= write_sound(out, "sounds/door_open.mp3", door_motion(true), 96);
    ok &= write_sound(out, "sounds/door_close.mp3", door_motion(false), 96);
    ok &= write_sound(out, "sounds/door_unlock.mp3", door_unlock(), 96);
    ok &= write_sound(out, "sounds/test.mp3", music(), 96);
    return ok;
}

}  // namespace art
