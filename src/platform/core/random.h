#pragma once
// Seedable uniform random numbers. The same seed gives the same sequence on every host.

#include <cstdint>

namespace siren {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x5eed5eedULL) { set_seed(seed); }

    void set_seed(std::uint64_t seed);
    /// Uniform integer in [min, max). Returns min when max <= min.
    int range(int min, int max);
    /// Uniform float in [min, max].
    float range(float min, float max);
    /// Uniform float in [0, 1).
    float value();
    std::uint64_t next_u64();

private:
    std::uint64_t m_state[4];
};

} // namespace siren
