// Fuzz target: any text stored where a colour record is expected. Checks that reading never
// misbehaves, matches an independent reading of the decoded bytes, and that the Base64 codec
// accepts exactly the texts its encoder writes.

#include "progress/base64.h"
#include "progress/color_record.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kKey = "car_color_0";

[[noreturn]] void fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "color record fuzz: %s\ninput (%zu bytes):", what, input.size());
    for (const char c : input)
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
    std::abort();
}

float little_endian_float(const std::uint8_t* p) {
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | p[i];
    return std::bit_cast<float>(bits);
}

bool same_bits(siren::Color a, siren::Color b) {
    return std::bit_cast<std::uint32_t>(a.r) == std::bit_cast<std::uint32_t>(b.r) &&
           std::bit_cast<std::uint32_t>(a.g) == std::bit_cast<std::uint32_t>(b.g) &&
           std::bit_cast<std::uint32_t>(a.b) == std::bit_cast<std::uint32_t>(b.b) &&
           std::bit_cast<std::uint32_t>(a.a) == std::bit_cast<std::uint32_t>(b.a);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::span<const std::uint8_t> bytes(data, size);

    // The codec: accepted texts are canonical, and every byte string survives a round trip.
    const auto decoded = siren::base64_decode(text);
    if (decoded && siren::base64_encode(*decoded) != text)
        fail("the decoder accepted a text the encoder never writes", text);
    const auto round_trip = siren::base64_decode(siren::base64_encode(bytes));
    if (!round_trip ||
        !std::equal(round_trip->begin(), round_trip->end(), bytes.begin(), bytes.end()))
        fail("bytes did not survive encode then decode", text);

    // The reader, against the rules applied to the decoded bytes.
    siren::Log log;
    siren::PrefStore store(log);
    store.set_string(kKey, text);
    const siren::Color color = siren::read_color(store, log, kKey);
    std::string expected_line;
    siren::Color expected = siren::Color::clear();
    if (!decoded || decoded->empty() || (decoded->size() - 1) % 4 != 0)
        expected_line = "Corrupt preference file for " + std::string(kKey);
    else if ((*decoded)[0] != 0)
        expected_line = std::string(kKey) + " is not a Float array";
    else if (decoded->size() >= siren::kColorRecordBytes)
        expected = {little_endian_float(&(*decoded)[1]), little_endian_float(&(*decoded)[5]),
                    little_endian_float(&(*decoded)[9]), little_endian_float(&(*decoded)[13])};
    if (!same_bits(color, expected)) fail("wrong colour read", text);
    if (expected_line.empty()
            ? !log.entries().empty()
            : log.entries().size() != 1 || !log.has_line(siren::LogLevel::Error, expected_line))
        fail("wrong log lines", text);
    if (store.get_string(kKey) != text || store.pending_changes() != 1)
        fail("reading changed the store", text);

    // Any four floats survive a write and a read, bit for bit.
    if (size >= 16) {
        const siren::Color in{little_endian_float(data), little_endian_float(data + 4),
                              little_endian_float(data + 8), little_endian_float(data + 12)};
        siren::write_color(store, kKey, in);
        if (store.get_string(kKey).size() != 24) fail("a record is not 24 characters", text);
        if (!same_bits(siren::read_color(store, log, kKey), in))
            fail("a written colour read back differently", text);
    }
    return 0;
}
