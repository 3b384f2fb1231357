/*
 * Reads single pixels from an RGBA8 picture and saves a whole picture as a PNG. Saving checks the
 * buffer against the dimensions, encodes into a sibling file, closes it and only then renames it
 * onto the target.
 */
#include "platform/render/pixel_image.h"

#include "platform/core/file_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <unistd.h>

namespace siren {

std::array<std::uint8_t, 4> PixelImage::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    // With width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) *
                          4u;
    // The fields can be set independently, so rgba may be shorter than width and height promise.
    if (i + 3 >= rgba.size()) return {0, 0, 0, 0};
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool save_png(const PixelImage& image, const std::string& path, std::string* error) {
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    // libpng gets a bare pointer without a length, so a buffer that is too short would be read
    // past its end.
    if (image.empty() || image.rgba.size() != static_cast<std::size_t>(image.width) *
                                                  static_cast<std::size_t>(image.height) * 4u)
        return fail("cannot write an empty image to " + path);

    // libpng's simplified API: no setjmp handling on our side, errors come back in `message`.
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // Written beside the target and renamed over it, so a reader never sees half a file.
    // The partial file is never a link or a FIFO put there beforehand.
    const std::string partial = path + ".partial";
    std::string open_error;
    const int fd = open_file_for_writing(partial, FileWriteMode::Truncate, open_error);
    if (fd < 0) return fail("cannot write " + path + ": " + open_error);
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        return fail("cannot write " + path + ": " + std::strerror(errno));
    }
    // The positive stride makes the first row in memory the top of the picture.
    int ok = png_image_write_to_stdio(&png, file, 0, image.rgba.data(),
                                      static_cast<png_int_32>(image.width * 4), nullptr);
    // Closing flushes buffered bytes, so a full disk may show up only here; it also closes fd.
    if (std::fclose(file) != 0) ok = 0;
    if (!ok) {
        std::string text = "cannot write " + path + ": " + png.message;
        png_image_free(&png);
        std::remove(partial.c_str());
        return fail(std::move(text));
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        return fail("cannot write " + path + ": " + std::strerror(errno));
    }
    return true;
}

} // namespace siren
