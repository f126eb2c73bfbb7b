#include "support/mp3_fixture.h"

#include <fstream>
#include <vector>

namespace kel::test {

void write_silent_mp3(const std::filesystem::path& path, int frames, bool stereo) {
    // 144 * 128000 / 48000 = 384 bytes per frame, never padded at 48 kHz.
    constexpr int kFrameBytes = 384;
    std::vector<unsigned char> frame(kFrameBytes, 0);
    frame[0] = 0xFF;
    frame[1] = 0xFB;                 // MPEG-1, Layer III, no CRC
    frame[2] = 0x94;                 // 128 kbit/s, 48 kHz, no padding
    frame[3] = stereo ? 0x00 : 0xC0; // stereo or single channel
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < frames; ++i) out.write(reinterpret_cast<const char*>(frame.data()), kFrameBytes);
}

}  // namespace kel::test
