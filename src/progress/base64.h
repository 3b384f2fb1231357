#pragma once
// Standard Base64 (the RFC 4648 alphabet "A-Z a-z 0-9 + /" with '=' padding, no line breaks).
//
// The decoder is strict: a text is accepted only if it is exactly what the encoder writes for
// some bytes (length a multiple of 4, only alphabet characters, '=' only as the last one or two
// characters, unused bits of the last character zero). Anything else is rejected as a whole.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace siren {

/// Length of the Base64 text for byte_count bytes (always a multiple of 4).
constexpr std::size_t base64_encoded_size(std::size_t byte_count) {
    return (byte_count + 2) / 3 * 4;
}

/// Writes the Base64 text of bytes into out and returns its length. out must hold at least
/// base64_encoded_size(bytes.size()) characters; with less, nothing is written and 0 is returned.
std::size_t base64_encode(std::span<const std::uint8_t> bytes, std::span<char> out);
/// The Base64 text of bytes.
std::string base64_encode(std::span<const std::uint8_t> bytes);

/// Checks that text is strict Base64 and decodes it into out: the first min(decoded size,
/// out.size()) bytes are written and the full decoded size is returned (every character is
/// checked even when out is short). nullopt when text is not strict Base64; out may then hold
/// part of the bytes. Never reads or writes outside text and out.
std::optional<std::size_t> base64_decode(std::string_view text, std::span<std::uint8_t> out);
/// The bytes of a strict Base64 text, or nullopt when text is not strict Base64.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

} // namespace siren
