/*
 * Expands one 64-bit seed into four state words and draws every number, integer or float, from
 * next_u64(). Calls therefore share one sequence, and adding a draw shifts all later results.
 */
#include "platform/core/random.h"

namespace siren {

namespace {
// Advances x through the reference, so successive calls in set_seed() give different words and the
// state cannot be all zero, from which next_u64() would never leave 0.
std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
// k must be 1 to 63, as a shift by 64 is undefined.
std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
} // namespace

void Random::set_seed(std::uint64_t seed) {
    for (auto& s : m_state)
        s = splitmix64(seed);
}

// xoshiro256**: fast, small state, and identical on every platform (std's distributions are not).
std::uint64_t Random::next_u64() {
    const std::uint64_t result = rotl(m_state[1] * 5, 7) * 9;
    const std::uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = rotl(m_state[3], 45);
    return result;
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    // Widened first, since max - min can overflow int.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Rejection sampling keeps the distribution exactly uniform.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    // For a span of 10 the limit ends in 610, a multiple of 10; the six values from there up are
    // redrawn.
    std::uint64_t r;
    do {
        r = next_u64();
    } while (r >= limit);
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(r % span));
}

float Random::value() {
    // Keeps 24 bits, which a float holds exactly; the largest result is 16777215/16777216, below
    // 1.
    return static_cast<float>(next_u64() >> 40) * (1.0f / 16777216.0f);
}

float Random::range(float min, float max) {
    // Dividing by 16777215 lets the factor reach 1, so max is included.
    return min + (max - min) * (static_cast<float>(next_u64() >> 40) / 16777215.0f);
}

} // namespace siren
