/*
 * Checks the Base64 encoder and decoder in both directions, with results returned by value and
 * with results written into a caller's buffer.
 */
#include "progress/base64.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace siren {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64, StandardVectorsBothWays) {
    // The test vectors of RFC 4648, section 10.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64_encode(bytes_of(plain)), encoded);
        const auto decoded = base64_decode(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(*decoded, bytes_of(plain));
    }
}

TEST(Base64, EveryByteValueAtEveryOffsetRoundTrips) {
    std::vector<std::uint8_t> bytes;
    // The lengths run from 1 to 770, so each form of padding turns up. As 7 is odd, 256 steps of i
    // give every byte value, and i / 256 shifts the pattern for the next run.
    for (int i = 0; i < 256 * 3 + 2; ++i) {
        bytes.push_back(static_cast<std::uint8_t>((i * 7 + i / 256) & 0xff));
        const auto decoded = base64_decode(base64_encode(bytes));
        ASSERT_TRUE(decoded) << "length " << bytes.size();
        ASSERT_EQ(*decoded, bytes);
    }
}

TEST(Base64, ShortOutputGetsThePrefixAndTheWholeSize) {
    std::array<std::uint8_t, 4> out{};
    EXPECT_EQ(base64_decode("Zm9vYmFy", out), 6u);
    EXPECT_EQ(std::string(out.begin(), out.end()), "foob");
    // The characters after the part that fits are still checked.
    EXPECT_FALSE(base64_decode("Zm9vYmF*", out));
    // Six bytes need eight characters. Encoding into seven reports 0, whereas decoding into a
    // short buffer reports the whole size.
    std::array<char, 7> small{};
    EXPECT_EQ(base64_encode(bytes_of("foobar"), small), 0u);
}

} // namespace
} // namespace siren
