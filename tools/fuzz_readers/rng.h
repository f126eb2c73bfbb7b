#pragma once
// Small deterministic generator: a case's whole mutation follows from one 64-bit seed,
// so a failing case can be replayed from the seed printed for it.
#include <cstddef>
#include <cstdint>

namespace fuzz {

class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n); n must not be 0.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    bool chance(unsigned one_in) { return below(one_in) == 0; }

private:
    std::uint64_t m_state;
};

// Seed of case `index` of a run; independent of how many cases ran before it.
inline std::uint64_t case_seed(std::uint64_t run_seed, std::uint64_t target_salt, std::uint64_t index) {
    Rng rng(run_seed ^ (target_salt * 0x2545f4914f6cdd1dull) ^ (index * 0x9e3779b97f4a7c15ull));
    rng.next();
    return rng.next();
}

}  // namespace fuzz
