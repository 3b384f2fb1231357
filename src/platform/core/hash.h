#pragma once
// A fast, stable hash of bytes: the same on every host and build, for telling two versions of a
// file apart (not for security).

#include <cstdint>
#include <string_view>

namespace siren {

/// FNV-1a, 64 bit.
constexpr std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

} // namespace siren
