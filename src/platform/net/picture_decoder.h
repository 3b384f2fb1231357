#pragma once
// Decoding pictures that come from outside: PNG (libpng) and JPEG (libjpeg-turbo), told apart by
// their signatures. The dimensions are read from the header and checked before any pixel buffer
// is allocated; any decoder error or warning (a truncated or corrupt file) fails the picture
// rather than giving a half-grey one.

#include "platform/render/pixel_image.h"

#include <cstdint>
#include <span>
#include <string>

namespace siren {

enum class PictureError {
    None,
    NotAPicture, ///< neither a PNG nor a JPEG signature
    TooLarge,    ///< a side is above the limit (or zero)
    Corrupt,     ///< the decoder found an error: truncated, bad data, bad CRC...
};

struct DecodedPicture {
    PixelImage image; ///< RGBA8, rows top to bottom; empty unless error is None
    PictureError error = PictureError::None;
    std::string message; ///< what went wrong, for the log; empty on success

    bool ok() const { return error == PictureError::None; }
};

/// Decodes `bytes` as a PNG or JPEG whose width and height are both in 1..max_side. Never
/// throws; allocates at most about max_side² × 4 bytes of pixels plus the decoder's own state.
DecodedPicture decode_picture(std::span<const std::uint8_t> bytes, int max_side);

} // namespace siren
