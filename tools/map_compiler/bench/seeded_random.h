#pragma once
// A small random generator whose sequence is the same on every platform and standard library,
// so that a seed names one map everywhere.
#include <cstdint>

namespace genmap {

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : m_state(seed) {}

    // splitmix64: every seed, 0 included, gives a full-period sequence.
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, count); count > 0. The tiny bias of the modulo does not matter here.
    int below(int count) { return static_cast<int>(next() % static_cast<std::uint64_t>(count)); }

private:
    std::uint64_t m_state;
};

}  // namespace genmap
