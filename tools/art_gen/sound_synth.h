#pragma once
// Minimal synthesis toolkit: mono float buffers at 44.1 kHz, written as 16-bit WAV.
#include <cstdint>
#include <string>
#include <vector>

#include "rng.h"

namespace art {

constexpr int kSampleRate = 44100;

struct Buffer {
    std::vector<float> samples;
    explicit Buffer(float seconds) : samples(static_cast<std::size_t>(seconds * kSampleRate), 0.0f) {}
    std::size_t size() const { return samples.size(); }
    // Adds `value` at sample i; with wrap set, samples past the end continue at the start (loops).
    void add(std::size_t i, float value, bool wrap = false);
};

float seconds_of(std::size_t sample);
std::size_t sample_of(float seconds);

// Building blocks; each adds into the buffer starting at `start` seconds.
void add_tone(Buffer& b, float start, float length, float freq_from, float freq_to, float volume, float decay,
              int waveform, bool wrap = false);  // waveform 0 sine, 1 square, 2 saw
void add_noise(Buffer& b, float start, float length, float volume, float decay, float lowpass_hz,
               float highpass_hz, Rng& rng, bool wrap = false);
void add_reverb(Buffer& b, float mix);
void normalise(Buffer& b, float peak);
std::vector<std::uint8_t> wav_bytes(const Buffer& b);

// Encodes a WAV file to MP3 with lame (mono, constant bit rate). Returns false on failure.
bool encode_mp3(const std::string& wav_path, const std::string& mp3_path, int kbps);

}  // namespace art
