/*
 * Converts bytes to Base64 text and back through two lookup tables: the alphabet for encoding, and
 * its inverse, built at compile time, for decoding. The span overloads do the work in the caller's
 * storage, while the string and vector overloads size a buffer and delegate to them. Decoding
 * checks the whole text before it writes the first byte, so its copying loop can look characters
 * up without testing them again.
 */
#include "progress/base64.h"

#include <array>

namespace siren {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xff;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table)
        entry = kInvalid;
    // Stops at 64 so that the string's terminating NUL stays invalid. The stored values 0 to 63
    // can't collide with kInvalid.
    for (std::uint8_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = make_decode_table();

// The cast matters where char is signed: a character above 127 would otherwise give a negative
// index.
std::uint8_t sextet(char c) {
    return kDecode[static_cast<unsigned char>(c)];
}

} // namespace

std::size_t base64_encode(std::span<const std::uint8_t> bytes, std::span<char> out) {
    const std::size_t length = base64_encoded_size(bytes.size());
    if (out.size() < length) return 0;
    std::size_t o = 0;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out[o++] = kAlphabet[(group >> 18) & 63];
        out[o++] = kAlphabet[(group >> 12) & 63];
        out[o++] = kAlphabet[(group >> 6) & 63];
        out[o++] = kAlphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One or two bytes are left over; the missing low bits are filled with zeros. The byte 0x4D
    // gives "TQ==", and 0x4D 0x61 gives "TWE=".
    if (rest > 0) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
        out[o++] = kAlphabet[(group >> 18) & 63];
        out[o++] = kAlphabet[(group >> 12) & 63];
        out[o++] = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out[o++] = '=';
    }
    return o;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string text(base64_encoded_size(bytes.size()), '\0');
    base64_encode(bytes, std::span<char>(text.data(), text.size()));
    return text;
}

std::optional<std::size_t> base64_decode(std::string_view text, std::span<std::uint8_t> out) {
    const std::size_t n = text.size();
    if (n % 4 != 0) return std::nullopt;
    if (n == 0) return std::size_t{0};

    std::size_t padding = 0;
    if (text[n - 1] == '=') padding = text[n - 2] == '=' ? 2 : 1;
    const std::size_t data_chars = n - padding;
    // Every character before the padding must be in the alphabet; this also rejects '=' anywhere
    // but at the end, such as "A===" or "AB=C".
    for (std::size_t i = 0; i < data_chars; ++i)
        if (sextet(text[i]) == kInvalid) return std::nullopt;
    // The bits of the last character that no byte uses must be zero, so that each byte string
    // has exactly one text.
    if (padding == 2 && (sextet(text[n - 3]) & 0x0f) != 0) return std::nullopt;
    // Three characters carry 18 bits for two bytes, so two are spare: "TWE=" passes, but "TWF="
    // fails because F is 5, whose low bits are 01.
    if (padding == 1 && (sextet(text[n - 2]) & 0x03) != 0) return std::nullopt;

    const std::size_t size = n / 4 * 3 - padding;
    std::size_t o = 0;
    // Counts a byte even when out has no room for it; the loop condition then ends the decoding
    // after the current group.
    const auto put = [&](std::uint32_t byte) {
        if (o < out.size()) out[o] = static_cast<std::uint8_t>(byte & 0xff);
        ++o;
    };
    for (std::size_t i = 0; i < n && o < out.size(); i += 4) {
        const std::uint32_t a = sextet(text[i]);
        const std::uint32_t b = sextet(text[i + 1]);
        const std::uint32_t group = (a << 18) | (b << 12);
        put(group >> 16);
        if (i + 2 < data_chars) {
            const std::uint32_t c = sextet(text[i + 2]);
            put(((group | (c << 6)) >> 8));
            if (i + 3 < data_chars) put(c << 6 | sextet(text[i + 3]));
        }
    }
    return size;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    // An upper bound that ignores padding: "TQ==" reserves three bytes and is trimmed to one
    // below.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    const std::optional<std::size_t> size = base64_decode(text, bytes);
    if (!size) return std::nullopt;
    bytes.resize(*size);
    return bytes;
}

} // namespace siren
