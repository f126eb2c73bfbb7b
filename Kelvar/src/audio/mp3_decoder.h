#pragma once
// Decodes a whole MP3 file to interleaved signed 16-bit samples.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kel/audio/audio.h"

namespace kel::audio::detail {

struct DecodedAudio {
    std::vector<std::int16_t> samples;  // interleaved, channels per frame
    int sample_rate = 0;
    int channels = 0;                   // 1 or 2

    std::uint64_t frames() const { return channels ? samples.size() / std::size_t(channels) : 0; }
};

// Ok, FileNotFound, FileBad (not MP3, no audio, format change mid-file) or
// FileTooLarge (more than max_bytes of samples).
Result decode_mp3(const char* path, std::size_t max_bytes, DecodedAudio* out);

}  // namespace kel::audio::detail
