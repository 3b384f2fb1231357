/*
 * Turns PNG or JPEG bytes into RGBA pixels, four bytes each with no padding between rows, or into
 * an error with a message. decode_picture chooses the decoder by the leading bytes. Each decoder
 * keeps its job and library structs in an outer function and does the library calls in an inner
 * one that arms setjmp; an error callback stores its message and jumps back there. The outer
 * function then frees the library's state on success and failure alike. Sides are checked against
 * the limit before the pixel vector is sized.
 */
#include "platform/net/picture_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <new>
#include <png.h>
#include <vector>

namespace siren {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() &&
           std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

DecodedPicture failure(PictureError error, std::string message) {
    DecodedPicture d;
    d.error = error;
    d.message = std::move(message);
    return d;
}

// Needs max_side to be at least 1, which decode_picture ensures; a negative limit would turn into
// a huge one in the cast. The 64-bit side holds any 32-bit header value unchanged.
bool side_ok(std::uint64_t side, int max_side) {
    return side >= 1 && side <= static_cast<std::uint64_t>(max_side);
}

std::string size_text(std::uint64_t w, std::uint64_t h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

// --- PNG ------------------------------------------------------------------------------------

// Everything libpng's error path must find intact lives here, outside the frame that calls
// setjmp, so no object of that frame is modified between setjmp and longjmp.
struct PngJob {
    std::span<const std::uint8_t> bytes;
    // Never passes bytes.size(), so the subtraction in png_read_bytes cannot wrap.
    std::size_t offset = 0;
    int max_side = 0;
    DecodedPicture out;
    std::vector<std::uint8_t> pixels;
    // Kept here and not as a local of png_decode_into, where a longjmp would skip its destructor.
    std::vector<png_bytep> rows;
    std::string error;
};

// Feeds libpng from memory. With 100 bytes and an offset of 96, a request for 8 exceeds the 4
// left, and png_error jumps away before anything is copied.
void png_read_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (length > job->bytes.size() - job->offset) png_error(png, "the file ends early (truncated)");
    std::memcpy(data, job->bytes.data() + job->offset, length);
    job->offset += length;
}

// libpng requires that this function does not return, hence the jump. The first message is kept,
// as it is closest to the cause.
void png_on_error(png_structp png, png_const_charp message) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    if (job->error.empty()) job->error = message ? message : "PNG error";
    png_longjmp(png, 1);
}

void png_on_warning(png_structp, png_const_charp) {
    // Ancillary problems (a bad CRC on a text chunk, an unknown profile): the picture itself is
    // fine, and the chunk is skipped by libpng.
}

// Returns false on error (job.error says why); the decoded pixels are in job.pixels.
bool png_decode_into(png_structp png, png_infop info, PngJob& job) {
    // Returns 0 when armed and nonzero when png_on_error jumps back. It has to come before the
    // libpng calls below, since any of them may report an error.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &job, png_read_bytes);
    // libpng refuses larger pictures itself, and caps what any single chunk may allocate.
    png_set_user_limits(png, static_cast<png_uint_32>(job.max_side),
                        static_cast<png_uint_32>(job.max_side));
    png_set_chunk_malloc_max(png, 1024 * 1024);
    png_set_chunk_cache_max(png, 128);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (!side_ok(w, job.max_side) || !side_ok(h, job.max_side)) {
        job.error = "a " + size_text(w, h) + " picture is larger than " +
                    size_text(job.max_side, job.max_side);
        return false;
    }
    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    // These steps bring every PNG format to 8-bit RGBA. A 1-bit grey picture, for example, is
    // widened to 8 bits, then to RGB, then given alpha; a palette picture becomes RGB, with its
    // tRNS entries as alpha.
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Adds opaque alpha only where the pixels have none so far.
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the transformations to info, so the row size read next is that of the output. The
    // transformations must all be requested before this call.
    png_read_update_info(png, info);
    // The row pointers below are spaced w * 4 bytes apart, 400 for a width of 100. A longer row
    // would be written past its place.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 4u) {
        job.error = "unexpected row layout";
        return false;
    }
    // The cast makes the product a size_t: 4096 x 4096 needs 67108864 bytes. A failed allocation
    // is caught in decode_png.
    job.pixels.resize(static_cast<std::size_t>(w) * h * 4u);
    job.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        job.rows[y] = job.pixels.data() + static_cast<std::size_t>(y) * w * 4u;
    png_read_image(png, job.rows.data());
    // Reads on to the end chunk, so a file cut off after its last row is also an error.
    png_read_end(png, nullptr);
    job.out.image.width = static_cast<int>(w);
    job.out.image.height = static_cast<int>(h);
    return true;
}

// PNG stores numbers with the high byte first: 00 00 01 00 is 256.
std::uint32_t big_endian(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

DecodedPicture decode_png(std::span<const std::uint8_t> bytes, int max_side) {
    // The header chunk comes first in every PNG: refuse oversized pictures before libpng runs.
    if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
        // The signature takes 8 bytes, the chunk length 4 and the chunk type 4, which puts the
        // width at 16 and the height at 20. Input too short for this is left to libpng to report.
        const std::uint32_t w = big_endian(bytes.data() + 16);
        const std::uint32_t h = big_endian(bytes.data() + 20);
        if (!side_ok(w, max_side) || !side_ok(h, max_side))
            return failure(PictureError::TooLarge, "PNG: a " + size_text(w, h) +
                                                       " picture is larger than " +
                                                       size_text(max_side, max_side));
    }
    PngJob job;
    job.bytes = bytes;
    job.max_side = max_side;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, png_on_error, png_on_warning);
    if (!png) return failure(PictureError::Corrupt, "PNG: out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return failure(PictureError::Corrupt, "PNG: out of memory");
    }
    bool ok = false;
    // The vectors in png_decode_into may throw. Catching that here lets the clean-up below run
    // after an exception just as after a normal return or a jump.
    try {
        ok = png_decode_into(png, info, job);
    } catch (const std::bad_alloc&) {
        job.error = "out of memory";
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return failure(PictureError::Corrupt, "PNG: " + job.error);
    // The width and height were set in job.out by png_decode_into; the pixels join them only on
    // success.
    job.out.image.rgba = std::move(job.pixels);
    return std::move(job.out);
}

// --- JPEG -----------------------------------------------------------------------------------

struct JpegError {
    // Must stay the first member: libjpeg hands the callbacks a pointer to mgr, and they cast it
    // to JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The text goes into the struct before the jump, because the setjmp branch in jpeg_decode_into
// reads it from there.
[[noreturn]] void jpeg_on_error(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void jpeg_on_message(j_common_ptr cinfo, int level) {
    // Level -1 is a warning about corrupt data ("premature end of data segment"): the decoder
    // would go on with grey fill. A picture from outside is taken whole or not at all.
    if (level < 0) jpeg_on_error(cinfo);
}

constexpr int kMaxJpegScans = 100;

void jpeg_on_progress(j_common_ptr cinfo) {
    // Progressive files may hold thousands of tiny scans, each a pass over the whole picture.
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxJpegScans) {
        auto* err = reinterpret_cast<JpegError*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxJpegScans);
        std::longjmp(err->jump, 1);
    }
}

struct JpegJob {
    std::span<const std::uint8_t> bytes;
    int max_side = 0;
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    // Lets decode_jpeg report TooLarge and not Corrupt for a picture over the size limit.
    bool too_large = false;
    std::string error;
};

bool jpeg_decode_into(jpeg_decompress_struct& cinfo, JpegError& err, JpegJob& job) {
    // Armed before jpeg_create_decompress, which can itself fail through the error callback.
    if (setjmp(err.jump)) {
        job.error = err.message;
        return false;
    }
    // Creates cinfo.mem, so the memory limit can only be set after this call.
    jpeg_create_decompress(&cinfo);
    // The coefficient buffers of a progressive picture count against this too.
    cinfo.mem->max_memory_to_use = 160L * 1024 * 1024;
    jpeg_mem_src(&cinfo, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        job.error = "no picture in the file";
        return false;
    }
    // Placed between the header and jpeg_start_decompress, which allocates the working buffers for
    // these dimensions.
    if (!side_ok(cinfo.image_width, job.max_side) || !side_ok(cinfo.image_height, job.max_side)) {
        job.too_large = true;
        job.error = "a " + size_text(cinfo.image_width, cinfo.image_height) +
                    " picture is larger than " + size_text(job.max_side, job.max_side);
        return false;
    }
    // Reading the header sets a default output format, so this must follow it and come before the
    // start. libjpeg-turbo fills the alpha byte with 0xff.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    const auto w = static_cast<std::size_t>(cinfo.output_width);
    const auto h = static_cast<std::size_t>(cinfo.output_height);
    // The buffer size and the row offsets below rest on exactly four bytes a pixel, so the final
    // output layout is checked and not assumed.
    if (cinfo.output_components != 4 || !side_ok(w, job.max_side) || !side_ok(h, job.max_side)) {
        job.error = "unexpected output layout";
        return false;
    }
    job.pixels.resize(w * h * 4u);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = job.pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * w * 4u;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            job.error = "the file ends early (truncated)";
            return false;
        }
    }
    // May still report an error and jump, so the size is stored in the job only after it.
    jpeg_finish_decompress(&cinfo);
    job.width = static_cast<int>(w);
    job.height = static_cast<int>(h);
    return true;
}

DecodedPicture decode_jpeg(std::span<const std::uint8_t> bytes, int max_side) {
    JpegJob job;
    job.bytes = bytes;
    job.max_side = max_side;
    // Zeroed, so that jpeg_destroy_decompress finds no memory manager and does nothing if creation
    // failed early.
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    // Replaces libjpeg's default handler, which ends the process.
    err.mgr.error_exit = jpeg_on_error;
    err.mgr.emit_message = jpeg_on_message;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = jpeg_on_progress;
    cinfo.progress = &progress;
    bool ok = false;
    try {
        ok = jpeg_decode_into(cinfo, err, job);
    } catch (const std::bad_alloc&) {
        job.error = "out of memory";
    }
    // Reached after success, a jump and a bad_alloc, so libjpeg's memory is freed on each path.
    jpeg_destroy_decompress(&cinfo);
    if (!ok)
        return failure(job.too_large ? PictureError::TooLarge : PictureError::Corrupt,
                       "JPEG: " + job.error);
    DecodedPicture d;
    d.image.width = job.width;
    d.image.height = job.height;
    d.image.rgba = std::move(job.pixels);
    return d;
}

} // namespace

DecodedPicture decode_picture(std::span<const std::uint8_t> bytes, int max_side) {
    static constexpr std::uint8_t kJpegSignature[3] = {0xff, 0xd8, 0xff};
    // Besides refusing early, this upholds what side_ok needs for its cast.
    if (max_side < 1) return failure(PictureError::TooLarge, "no picture size is allowed");
    // The content alone decides the format. Input shorter than a signature, empty input included,
    // matches neither and ends as NotAPicture.
    if (starts_with(bytes, kPngSignature)) return decode_png(bytes, max_side);
    if (starts_with(bytes, kJpegSignature)) return decode_jpeg(bytes, max_side);
    return failure(PictureError::NotAPicture, "not a PNG or JPEG picture");
}

} // namespace siren
