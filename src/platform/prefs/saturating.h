#pragma once
// Integer arithmetic that stops at the limits of std::int32_t instead of wrapping. The player's
// balance is a 32-bit integer in the preference store; a reward added to a balance near the top
// must leave it at the top, never turn it negative.

#include <cstdint>
#include <limits>

namespace siren {

/// a + b, clamped to [INT32_MIN, INT32_MAX]. Never overflows.
constexpr std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t{a} + std::int64_t{b};
    if (sum > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

/// a - b, clamped to [INT32_MIN, INT32_MAX]. Never overflows (also for b = INT32_MIN).
constexpr std::int32_t saturating_sub(std::int32_t a, std::int32_t b) {
    const std::int64_t difference = std::int64_t{a} - std::int64_t{b};
    if (difference > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (difference < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(difference);
}

} // namespace siren
