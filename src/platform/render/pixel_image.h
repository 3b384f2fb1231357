#pragma once
// A picture in memory (RGBA8, rows top to bottom) and writing it as a PNG file.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace siren {

struct PixelImage {
    int width = 0;
    int height = 0;
    /// width * height * 4 bytes, straight alpha, row 0 at the top.
    std::vector<std::uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    /// The pixel at column x, row y counted from the top; (0, 0, 0, 0) outside the picture.
    std::array<std::uint8_t, 4> at(int x, int y) const;
};

/// Writes `image` to `path` as an 8-bit RGBA PNG. Returns false and fills `error` (when given)
/// if the image is empty or the file cannot be written; a failed write leaves no file behind.
bool save_png(const PixelImage& image, const std::string& path, std::string* error = nullptr);

} // namespace siren
