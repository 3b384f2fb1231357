/*
 * Feeds decode_picture() real pictures, hand-built headers and damaged copies, and checks that a
 * failure leaves no pixels behind. The bytes come from testkit as strings, and bytes_of() passes
 * them on as a view, with 4096 as the largest side allowed. Good pictures must come out as tightly
 * packed RGBA with the top row first. Bad ones must be told apart: too large by their header,
 * corrupt after a valid start, or not a picture at all.
 */
#include "platform/net/net_test_util.h"
#include "platform/net/picture_decoder.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

// Returns a view, not a copy, so the string must outlive it. A temporary is fine inside the call
// that uses it, but a span kept from one would dangle.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(PictureDecoder, DecodesTheBundledPngAndJpegPictures) {
    for (const char* name : {"pixel_peaks.png", "turbo_tides.jpg"}) {
        const std::string file = testkit::promo_file(name);
        // read_bytes() gives an empty string for a file it cannot open, so this separates a wrong
        // source directory from a decoder fault.
        ASSERT_FALSE(file.empty()) << name;
        const DecodedPicture d = decode_picture(bytes_of(file), 4096);
        ASSERT_TRUE(d.ok()) << name << ": " << d.message;
        EXPECT_EQ(d.image.width, 640) << name;
        EXPECT_EQ(d.image.height, 360) << name;
        // 921600 bytes: four per pixel with no padding between rows, for the JPEG as well,
        // although it stores no alpha.
        EXPECT_EQ(d.image.rgba.size(), 640u * 360u * 4u) << name;
        EXPECT_EQ(d.image.at(10, 10)[3], 255) << name; // opaque
    }
    // The sea picture's sky is warm at the top and its water blue at the bottom: rows run top
    // to bottom as decoded.
    const DecodedPicture sea =
        decode_picture(bytes_of(testkit::promo_file("turbo_tides.jpg")), 4096);
    EXPECT_GT(sea.image.at(5, 5)[0], 200);
    // Row 355 of 360 is near the bottom edge. A decoder that returned rows bottom-up would swap
    // these samples and fail.
    EXPECT_LT(sea.image.at(5, 355)[0], 60);
    EXPECT_GT(sea.image.at(5, 355)[2], sea.image.at(5, 355)[0]);
}

TEST(PictureDecoder, RefusesOversizedPicturesFromTheirHeaderAlone) {
    // 100000 x 100000 RGBA would be 40 GB; only the header is read.
    const DecodedPicture png = decode_picture(bytes_of(testkit::png_header(100000, 100000)), 4096);
    // The file ends right after the header, so the size must be judged before any data is read;
    // otherwise the missing data would give Corrupt.
    EXPECT_EQ(png.error, PictureError::TooLarge);
    EXPECT_NE(png.message.find("100000 x 100000"), std::string::npos) << png.message;
    EXPECT_TRUE(png.image.rgba.empty());
    // One pixel over the limit on one side is enough, even if the other side is small. A width of
    // zero, below, is reported with the same error.
    EXPECT_EQ(decode_picture(bytes_of(testkit::png_header(4097, 16)), 4096).error,
              PictureError::TooLarge);
    EXPECT_EQ(decode_picture(bytes_of(testkit::png_header(0, 16)), 4096).error,
              PictureError::TooLarge);

    // A JPEG whose frame header says 60000 x 60000: patch the size of a real picture.
    std::string jpeg = testkit::promo_file("rally_rumble.jpg");
    // Finds the baseline frame marker. After its two bytes come a two-byte length and one byte of
    // precision, so the height starts at offset 5 and the width at 7, high byte first.
    const std::size_t sof = jpeg.find("\xff\xc0");
    ASSERT_NE(sof, std::string::npos);
    jpeg[sof + 5] = static_cast<char>(0xea); // height 0xea60 = 60000
    jpeg[sof + 6] = static_cast<char>(0x60);
    jpeg[sof + 7] = static_cast<char>(0xea); // width
    jpeg[sof + 8] = static_cast<char>(0x60);
    const DecodedPicture big = decode_picture(bytes_of(jpeg), 4096);
    EXPECT_EQ(big.error, PictureError::TooLarge) << big.message;
}

TEST(PictureDecoder, TruncatedOrCorruptPicturesFailWhole) {
    const std::string jpeg = testkit::promo_file("neon_drift.jpg");
    const std::string png = testkit::promo_file("sky_courier.png");
    struct Case {
        const char* what;
        std::string bytes;
        PictureError error;
    };
    std::string bad_crc = png;
    bad_crc[40] = static_cast<char>(bad_crc[40] ^ 0x55); // inside the first IDAT
    // The cut files keep their signature, so they count as damaged pictures, and three bytes are
    // enough to recognise a JPEG. The 64 x 64 header is within the limit, so there it is the
    // missing data that fails.
    const Case cases[] = {
        {"jpeg cut in half", jpeg.substr(0, jpeg.size() / 2), PictureError::Corrupt},
        {"jpeg without its end marker", jpeg.substr(0, jpeg.size() - 2), PictureError::Corrupt},
        {"jpeg signature only", jpeg.substr(0, 3), PictureError::Corrupt},
        {"png cut in half", png.substr(0, png.size() / 2), PictureError::Corrupt},
        {"png header then nothing", testkit::png_header(64, 64), PictureError::Corrupt},
        {"png with a damaged data chunk", bad_crc, PictureError::Corrupt},
        {"html page", "<html><body>Not found</body></html>", PictureError::NotAPicture},
        {"empty", "", PictureError::NotAPicture},
    };
    for (const Case& c : cases) {
        const DecodedPicture d = decode_picture(bytes_of(c.bytes), 4096);
        EXPECT_EQ(d.error, c.error) << c.what << ": " << d.message;
        // Rows decoded before the damage was met must not be handed out.
        EXPECT_TRUE(d.image.rgba.empty()) << c.what;
        EXPECT_FALSE(d.message.empty()) << c.what;
    }
}

} // namespace
} // namespace siren
