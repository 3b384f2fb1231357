#pragma once
// Test helper for replay files: sets the length field and the checksum after a change
// (docs/replay-format.md), so the check a test or fuzz input meets is the changed field's own,
// not the checksum's. The checksum is computed here on its own (CRC-32), not with the game's.

#include <cstddef>
#include <cstdint>
#include <string>

namespace siren::testkit {

enum class ResealLength { Set, Keep };

inline std::string resealed(std::string bytes, ResealLength length = ResealLength::Set) {
    if (bytes.size() < 20) return bytes;
    if (length == ResealLength::Set) {
        const auto total = static_cast<std::uint32_t>(bytes.size());
        for (int k = 0; k < 4; ++k)
            bytes[12 + static_cast<std::size_t>(k)] = static_cast<char>((total >> (8 * k)) & 0xFF);
    }
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i + 4 < bytes.size(); ++i) {
        c ^= static_cast<unsigned char>(bytes[i]);
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    c ^= 0xFFFFFFFFu;
    for (int k = 0; k < 4; ++k)
        bytes[bytes.size() - 4 + static_cast<std::size_t>(k)] =
            static_cast<char>((c >> (8 * k)) & 0xFF);
    return bytes;
}

} // namespace siren::testkit
