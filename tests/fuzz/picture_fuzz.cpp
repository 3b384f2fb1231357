// Fuzz target: any bytes as a downloaded picture. Decoding must never misbehave, must refuse
// pictures over the size limit, and a decoded picture must be exactly width x height RGBA.
// Half the inputs get their PNG chunk checksums repaired first, so mutations reach the
// decompressor and the row filters instead of stopping at the first CRC check.

#include "platform/net/picture_decoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kMaxSide = 1024;

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

void repair_png_crcs(std::string& s) {
    std::size_t at = 8;
    while (at + 12 <= s.size()) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(s.data() + at);
        const std::uint32_t len = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                  (std::uint32_t{p[2]} << 8) | p[3];
        if (len > s.size() - at - 12) break;
        const std::uint32_t crc = crc32(p + 4, len + 4);
        for (int i = 0; i < 4; ++i)
            s[at + 8 + len + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (24 - 8 * i));
        at += 12 + len;
    }
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "picture fuzz: %s\n", what);
    std::abort();
}

void check(const std::uint8_t* data, std::size_t size) {
    const siren::DecodedPicture d = siren::decode_picture({data, size}, kMaxSide);
    if (d.ok()) {
        if (d.image.width < 1 || d.image.height < 1 || d.image.width > kMaxSide ||
            d.image.height > kMaxSide)
            fail("decoded a picture outside the size limit");
        if (d.image.rgba.size() != static_cast<std::size_t>(d.image.width) * d.image.height * 4u)
            fail("pixel buffer of the wrong size");
    } else {
        if (!d.image.rgba.empty()) fail("pixels kept on failure");
        if (d.message.empty()) fail("failure without a message");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check(data, size);
    if (size > 8 && std::memcmp(data, "\x89PNG", 4) == 0 && (size & 1)) {
        std::string fixed(reinterpret_cast<const char*>(data), size);
        repair_png_crcs(fixed);
        check(reinterpret_cast<const std::uint8_t*>(fixed.data()), fixed.size());
    }
    return 0;
}
