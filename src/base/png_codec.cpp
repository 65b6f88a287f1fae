/*
 * Converts between RGBA pixels and PNG bytes in memory through libpng. Encoding feeds rows to
 * libpng's writer, whose callbacks reach the output vector and the error text through one shared
 * job. A libpng error jumps back to the setjmp in run_png_write, and encode_png then frees the
 * writer and returns the message as a failed Result. Decoding uses libpng's simplified API in two
 * steps, header first and pixels second, with the size limits checked in between.
 */
#include "base/png_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/format.h"

namespace tarn::base {
namespace {

// Handed to libpng as both its error pointer and its I/O pointer. It owns none of what it points
// to, so the picture, options and output must outlive the write.
struct PngWriteJob {
    const RgbaView* image;
    const PngOptions* options;
    std::vector<uint8_t>* out;
    char message[256];
};

void on_png_error(png_structp png, png_const_charp message) {
    auto* job = static_cast<PngWriteJob*>(png_get_error_ptr(png));
    // Longer messages are cut to 255 characters and a terminating zero.
    std::snprintf(job->message, sizeof job->message, "%s", message ? message : "unknown error");
    // libpng requires that an error handler does not return; the jump lands in run_png_write.
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void append_bytes(png_structp png, png_bytep data, size_t length) {
    auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        job->out->insert(job->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    // Outside the handler: a longjmp must not leave a catch block.
    if (!stored) png_error(png, "out of memory");
}

void flush_nothing(png_structp) {}

// Everything between setjmp and a possible longjmp lives here, with no object that has a
// destructor, so an error jump skips nothing.
bool run_png_write(png_structp png, png_infop info, PngWriteJob* job) {
    // The first pass gets 0 and goes on; an error jump arrives here again with 1. It must come
    // before the first libpng call that may fail.
    if (setjmp(png_jmpbuf(png))) return false;

    png_set_write_fn(png, job, append_bytes, flush_nothing);
    png_set_compression_level(png, 1);
    // Fewer, larger IDAT chunks: less per-chunk overhead on big screenshots.
    png_set_compression_buffer_size(png, 1 << 17);
    png_set_filter(png, PNG_FILTER_TYPE_BASE,
                   job->options->filter == PngFilter::none ? PNG_FILTER_NONE : PNG_ALL_FILTERS);
    const bool rgb = job->options->color == PngColor::rgb;
    png_set_IHDR(png, info, job->image->width, job->image->height, 8,
                 rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // The input keeps four bytes per pixel; libpng strips the fourth when writing RGB.
    if (rgb) png_set_filler(png, 0, PNG_FILLER_AFTER);

    // The step through the input is four bytes per pixel even when writing RGB: a 1920-pixel row
    // is 7680 bytes. Widening first keeps the product out of 32-bit arithmetic.
    const size_t stride = size_t{job->image->width} * 4;
    const uint8_t* row = job->image->rgba.data();
    for (uint32_t y = 0; y < job->image->height; ++y, row += stride) {
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

Result<std::vector<uint8_t>> encode_png(const RgbaView& image, const PngOptions& options) {
    if (auto valid = check_view(image); !valid) return std::move(valid).take_error();
    // PNG stores sides as 31-bit numbers.
    if (image.width > PNG_UINT_31_MAX || image.height > PNG_UINT_31_MAX) {
        return fail(
            fmt::format("picture of {}x{} pixels is too large for PNG", image.width, image.height));
    }

    // These live in this frame, outside the reach of the error jump, so their destructors run
    // normally and job.message is still readable after a failure.
    std::vector<uint8_t> out;
    PngWriteJob job{&image, &options, &out, {}};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, on_png_error, on_png_warning);
    if (png == nullptr) return fail("cannot create the PNG writer");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return fail("cannot create the PNG writer");
    }
    const bool written = run_png_write(png, info, &job);
    // Needed on success and failure alike, since the error jump releases nothing.
    png_destroy_write_struct(&png, &info);
    if (!written) return fail(fmt::format("PNG encoding failed: {}", job.message));
    return out;
}

Result<DecodedImage> decode_png(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
    png_image reader;
    std::memset(&reader, 0, sizeof reader);
    reader.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&reader, bytes.data(), bytes.size())) {
        const std::string cause = reader.message;
        png_image_free(&reader);
        return fail(fmt::format("invalid PNG: {}", cause));
    }
    // Only the header has been read so far, so an oversized picture is refused before its pixel
    // buffer is allocated.
    if (auto size = check_decode_size(reader.width, reader.height, limits); !size) {
        png_image_free(&reader);
        return std::move(size).take_error();
    }

    DecodedImage decoded;
    // Must be read before the next line replaces the file's own format with the requested one.
    decoded.has_alpha = (reader.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    reader.format = PNG_FORMAT_RGBA;
    decoded.image.width = reader.width;
    decoded.image.height = reader.height;
    // The size macro depends on the format just set: 100x50 pixels at four bytes each give 20000
    // bytes.
    decoded.image.rgba.resize(PNG_IMAGE_SIZE(reader));
    if (!png_image_finish_read(&reader, nullptr, decoded.image.rgba.data(),
                               static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(reader)), nullptr)) {
        const std::string cause = reader.message;
        png_image_free(&reader);
        return fail(fmt::format("invalid PNG: {}", cause));
    }
    png_image_free(&reader);
    return decoded;
}

}  // namespace tarn::base
