#pragma once
// Writes small MP3 files for tests: MPEG-1 Layer III frames at 48 kHz, 128 kbit/s,
// whose side information is all zero, so every frame decodes to 1152 silent samples.
#include <filesystem>

namespace kel::test {

inline constexpr int kMp3FrameSamples = 1152;
inline constexpr int kMp3SampleRate = 48000;

// Frames of kMp3FrameSamples each: 25 frames last 0.6 s.
void write_silent_mp3(const std::filesystem::path& path, int frames, bool stereo = false);

}  // namespace kel::test
