#pragma once
// Small deterministic generator so every run writes the same files.
#include <cstdint>

namespace art {

class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint32_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<std::uint32_t>(m_state >> 16);
    }
    float uniform() { return (next() & 0xFFFFFF) / static_cast<float>(0x1000000); }  // [0, 1)
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint64_t m_state;
};

// Value noise on a wrapping grid, for tileable surface textures.
float tile_noise(int x, int y, int period, std::uint32_t seed);

}  // namespace art
