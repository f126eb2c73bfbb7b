/*
 * Synthesises mono audio into float Buffers and turns it into files. add_tone and add_noise mix
 * enveloped oscillators and filtered noise into a buffer through Buffer::add. add_reverb and
 * normalise then rework the whole buffer in place. wav_bytes packs the result as a 16-bit PCM WAV
 * image, and encode_mp3 runs the external lame program on a WAV file that is already on disk. The
 * generators only add, so several calls layer into one buffer; reverb and normalise read every
 * sample, so they belong after the last add.
 */
#include "sound_synth.h"

#include <algorithm>
#include <cmath>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace art {

// Indices past the end are dropped unless wrap is set. With wrap, the index folds modulo the size,
// so index 130 in a 100-sample buffer lands on 30. An empty buffer never wraps, which keeps the
// modulo away from zero.
void Buffer::add(std::size_t i, float value, bool wrap) {
    if (i >= samples.size()) {
        if (!wrap || samples.empty()) return;
        i %= samples.size();
    }
    samples[i] += value;
}

float seconds_of(std::size_t sample) { return static_cast<float>(sample) / kSampleRate; }
// Negative times clamp to sample 0 and the cast truncates: 0.5 s gives 22050 and 0.00001 s gives
// 0.
std::size_t sample_of(float seconds) { return static_cast<std::size_t>(std::max(0.0f, seconds) * kSampleRate); }

void add_tone(Buffer& b, float start, float length, float freq_from, float freq_to, float volume, float decay,
              int waveform, bool wrap) {
    // A length below one sample gives count 0, and then nothing is added.
    const std::size_t first = sample_of(start), count = sample_of(length);
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const float t = seconds_of(i);
        const float k = static_cast<float>(i) / std::max<std::size_t>(1, count);
        // The glide is exponential: 110 Hz to 38 Hz is about 110 × sqrt(38/110) ≈ 64.7 Hz halfway
        // through. Equal ends give a steady pitch, and freq_from must not be zero.
        const float freq = freq_from * std::pow(freq_to / freq_from, k);
        // Phase is accumulated in cycles rather than computed as freq × t, so the wave stays
        // continuous while the frequency changes.
        phase += freq / kSampleRate;
        const float p = static_cast<float>(phase - std::floor(phase));
        float v = 0.0f;
        switch (waveform) {
            case 0: v = std::sin(p * 6.2831853f); break;
            // The square (±0.6) and the saw (±0.7) are scaled below the sine's ±1. Any waveform
            // value other than 0 or 1 gives the saw.
            case 1: v = p < 0.5f ? 0.6f : -0.6f; break;
            default: v = (2.0f * p - 1.0f) * 0.7f; break;
        }
        // Short attack and release avoid clicks at the note edges.
        const float attack = std::min(1.0f, t / 0.004f);
        // The release rises from near 0 at the last sample to 1 once 6 ms (about 265 samples)
        // remain. count - i is at least 1 inside the loop.
        const float release = std::min(1.0f, (count - i) / (0.006f * kSampleRate));
        // A decay of zero or less means no fade. Otherwise the level falls to about 37% after
        // decay seconds.
        const float env = (decay > 0.0f ? std::exp(-t / decay) : 1.0f) * attack * release;
        b.add(first + i, v * volume * env, wrap);
    }
}

void add_noise(Buffer& b, float start, float length, float volume, float decay, float lowpass_hz, float highpass_hz,
               Rng& rng, bool wrap) {
    const std::size_t first = sample_of(start), count = sample_of(length);
    // This is a one-pole coefficient, 1 - exp(-2π f / rate); 3500 Hz gives about 0.393. With no
    // low-pass set it is 1, which passes the raw noise.
    const float lp = lowpass_hz > 0 ? 1.0f - std::exp(-6.2831853f * lowpass_hz / kSampleRate) : 1.0f;
    // The high-pass is the signal minus a slow one-pole copy of it. With no high-pass set, that
    // copy is never subtracted.
    const float hp = highpass_hz > 0 ? 1.0f - std::exp(-6.2831853f * highpass_hz / kSampleRate) : 0.0f;
    float low = 0.0f, slow = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float t = seconds_of(i);
        // Each sample draws one value from rng, so the noise depends on the generator's state and
        // on the order of calls that share it.
        low += (rng.range(-1.0f, 1.0f) - low) * lp;
        slow += (low - slow) * hp;
        const float v = low - (highpass_hz > 0 ? slow : 0.0f);
        const float attack = std::min(1.0f, t / 0.002f);
        const float release = std::min(1.0f, (count - i) / (0.005f * kSampleRate));
        b.add(first + i, v * volume * (decay > 0 ? std::exp(-t / decay) : 1.0f) * attack * release, wrap);
    }
}

// Sums four parallel feedback combs of the dry signal, each weighted 0.25, then cross-fades: mix 0
// leaves the buffer unchanged and 1 keeps only the wet sum. The delays of 1422 to 1617 samples are
// about 32 to 37 ms, and the 0.78 feedback makes each echo fade geometrically.
void add_reverb(Buffer& b, float mix) {
    // Four feedback combs: a small metal room.
    const int delays[4] = {1557, 1617, 1491, 1422};
    std::vector<float> wet(b.size(), 0.0f);
    for (int d : delays) {
        std::vector<float> line(b.size(), 0.0f);
        for (std::size_t i = 0; i < b.size(); ++i) {
            // There is nothing to feed back before the first delay. Echoes that would fall past
            // the end are cut, not wrapped.
            const float fb = i >= static_cast<std::size_t>(d) ? line[i - d] : 0.0f;
            line[i] = b.samples[i] + fb * 0.78f;
            wet[i] += line[i] * 0.25f;
        }
    }
    for (std::size_t i = 0; i < b.size(); ++i) b.samples[i] = b.samples[i] * (1.0f - mix) + wet[i] * mix;
}

// Scales so the largest absolute sample equals peak: a maximum of 2.0 with peak 0.9 multiplies
// every sample by 0.45. A silent buffer returns early, so nothing is divided by zero.
void normalise(Buffer& b, float peak) {
    float m = 0.0f;
    for (float s : b.samples) m = std::max(m, std::fabs(s));
    if (m <= 0.0f) return;
    for (float& s : b.samples) s *= peak / m;
}

std::vector<std::uint8_t> wav_bytes(const Buffer& b) {
    std::vector<std::uint8_t> out;
    // The helpers write little-endian, as RIFF requires.
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
    auto u16 = [&](std::uint16_t v) { out.push_back(static_cast<std::uint8_t>(v)); out.push_back(static_cast<std::uint8_t>(v >> 8)); };
    const std::uint32_t data = static_cast<std::uint32_t>(b.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts the 36 header bytes after this field plus the data.
    u32(36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // fmt chunk: 16 bytes long, PCM format 1, one channel, the sample rate, a byte rate of rate ×
    // 2, block align 2 and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(kSampleRate);
    u32(kSampleRate * 2);
    u16(2);
    u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(data);
    for (float s : b.samples) {
        // Samples are clamped before scaling, so values past full scale saturate instead of
        // overflowing the int16 cast.
        const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        u16(static_cast<std::uint16_t>(v));
    }
    return out;
}

bool encode_mp3(const std::string& wav_path, const std::string& mp3_path, int kbps) {
    const std::string rate = std::to_string(kbps);
    const char* args[] = {"lame", "--quiet", "--nohist", "-m", "m", "--cbr", "-b", rate.c_str(),
                          wav_path.c_str(), mp3_path.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawnp looks up lame on PATH, and a non-zero return means it never started. The argv
    // list ends with nullptr.
    if (posix_spawnp(&pid, "lame", nullptr, nullptr, const_cast<char* const*>(args), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // Success needs a normal exit with status 0. A signal or a non-zero code counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace art
