/*
 * Packs a colour into a fixed-size byte record, encodes it as Base64 and keeps it as one string in
 * the preference store; reading reverses the steps. Both directions work in stack arrays and must
 * agree on the offsets: the type code at 0, then a float every four bytes from 1.
 */
#include "progress/color_record.h"

#include "progress/base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <string>

namespace siren {

namespace {

constexpr std::uint8_t kFloatArrayType = 0;

// Byte by byte, so the record reads the same on hosts of either byte order.
void put_float(std::uint8_t* out, float value) {
    // Copies the bit pattern, not the numeric value: 1.0f is 0x3F800000 and is written as 00 00 80
    // 3F.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    out[0] = static_cast<std::uint8_t>(bits & 0xff);
    out[1] = static_cast<std::uint8_t>((bits >> 8) & 0xff);
    out[2] = static_cast<std::uint8_t>((bits >> 16) & 0xff);
    out[3] = static_cast<std::uint8_t>((bits >> 24) & 0xff);
}

float get_float(const std::uint8_t* in) {
    const std::uint32_t bits = std::uint32_t{in[0]} | (std::uint32_t{in[1]} << 8) |
                               (std::uint32_t{in[2]} << 16) | (std::uint32_t{in[3]} << 24);
    return std::bit_cast<float>(bits);
}

} // namespace

bool write_color(PrefStore& store, std::string_view key, Color color) {
    std::array<std::uint8_t, kColorRecordBytes> bytes{};
    bytes[0] = kFloatArrayType;
    put_float(&bytes[1], color.r);
    put_float(&bytes[5], color.g);
    put_float(&bytes[9], color.b);
    put_float(&bytes[13], color.a);

    std::array<char, base64_encoded_size(kColorRecordBytes)> text{};
    const std::size_t length = base64_encode(bytes, text);
    store.set_string(key, std::string_view(text.data(), length));
    return true;
}

Color read_color(const PrefStore& store, Log& log, std::string_view key) {
    if (!store.has_key(key)) return {};

    // Only the first record's worth of bytes is kept; the decoder still checks the whole text.
    std::array<std::uint8_t, kColorRecordBytes> bytes{};
    const std::optional<std::size_t> size = base64_decode(store.get_string(key), bytes);
    // Size is judged before any byte is used, because a short record leaves the rest of the array
    // zero. 17 bytes pass, as 16 is a multiple of 4; 16 bytes fail.
    if (!size || *size == 0 || (*size - 1) % 4 != 0) {
        log.error("Corrupt preference file for " + std::string(key));
        return {};
    }
    if (bytes[0] != kFloatArrayType) {
        log.error(std::string(key) + " is not a Float array");
        return {};
    }
    // A 13-byte record is well formed but holds three floats; without this check its alpha would
    // be read from the array's zero fill.
    if ((*size - 1) / 4 < 4) return {};
    return {get_float(&bytes[1]), get_float(&bytes[5]), get_float(&bytes[9]),
            get_float(&bytes[13])};
}

} // namespace siren
