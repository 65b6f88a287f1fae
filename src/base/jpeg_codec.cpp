/*
 * Encodes RGBA pictures to JPEG and decodes JPEG to RGBA through libjpeg. The library's fatal
 * error callback must not return, so the functions that drive it set a jump point, and the
 * callbacks store a text in JpegErrors and jump back, which turns the error into a false result.
 * The outer functions own the library struct and the buffers and release them on both outcomes.
 * Decoding has two stages so that the size in the header is checked against the limits before
 * pixel memory is allocated.
 */
#include "base/jpeg_codec.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "base/format.h"

namespace tarn::base {
namespace {

// A progressive file can hold an unbounded number of scans, each a pass over the whole picture.
constexpr int kMaxScans = 1000;

// The manager must stay the first member: libjpeg knows only a pointer to it, and the callbacks
// cast that pointer back to the whole struct.
struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The jump target is valid only while the function that called setjmp is still running, so each
// stage sets it anew before its first libjpeg call.
[[noreturn]] void on_jpeg_error(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    errors->manager.format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings that mean the picture is damaged: libjpeg would otherwise pad it with grey and succeed.
void on_jpeg_message(j_common_ptr cinfo, int level) {
    // Negative levels are warnings; the others are trace output.
    if (level >= 0) return;
    switch (cinfo->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
            on_jpeg_error(cinfo);
        default:
            return;
    }
}

// libjpeg calls this repeatedly while it works, so a file is stopped as soon as scan 1001 is seen
// and not after all its scans are decoded. The text is written here because the limit is not one
// of libjpeg's own messages.
void on_jpeg_progress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > kMaxScans) {
        auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d scans", kMaxScans);
        std::longjmp(errors->jump, 1);
    }
}

void install_errors(JpegErrors* errors) {
    // This fills in all the callbacks, so the overrides have to follow it.
    jpeg_std_error(&errors->manager);
    errors->manager.error_exit = on_jpeg_error;
    errors->manager.emit_message = on_jpeg_message;
    errors->message[0] = '\0';
}

// The setjmp functions below hold no object with a destructor, so an error jump skips nothing.
bool run_jpeg_encode(jpeg_compress_struct* cinfo, JpegErrors* errors, const RgbaView* image,
                     int quality, unsigned char** out, unsigned long* out_size) {
    // Answers 0 when the jump point is set and 1 when an error jumps back, so a failure in the
    // calls below comes out as false.
    if (setjmp(errors->jump)) return false;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, out, out_size);
    cinfo->image_width = image->width;
    cinfo->image_height = image->height;
    // The fourth byte of each pixel is read as padding: alpha is dropped without a copy.
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_RGBX;
    // The defaults depend on the input colour space, so that is set first; the quality comes
    // after, or the defaults would overwrite it.
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    const size_t stride = size_t{image->width} * 4;
    while (cinfo->next_scanline < cinfo->image_height) {
        // libjpeg takes a non-const row but only reads it. It also advances next_scanline itself,
        // which moves the loop on.
        JSAMPROW row = const_cast<JSAMPROW>(image->rgba.data() + stride * cinfo->next_scanline);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

bool run_jpeg_read_header(jpeg_decompress_struct* cinfo, JpegErrors* errors,
                          jpeg_progress_mgr* progress, std::span<const uint8_t> bytes) {
    if (setjmp(errors->jump)) return false;
    jpeg_create_decompress(cinfo);
    // Set after jpeg_create_decompress, which clears the struct except for a few fields such as
    // err.
    progress->progress_monitor = on_jpeg_progress;
    cinfo->progress = progress;
    // The data is read in place, not copied, so the bytes must stay alive until run_jpeg_decode
    // has finished.
    jpeg_mem_src(cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(cinfo, TRUE);
    return true;
}

// Needs a cinfo whose header run_jpeg_read_header has read, and room in pixels for width * height
// * 4 bytes.
bool run_jpeg_decode(jpeg_decompress_struct* cinfo, JpegErrors* errors, uint8_t* pixels) {
    if (setjmp(errors->jump)) return false;
    cinfo->out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(cinfo);
    const size_t stride = size_t{cinfo->output_width} * 4;
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pixels + stride * cinfo->output_scanline;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

Result<std::vector<uint8_t>> encode_jpeg(const RgbaView& image, int quality) {
    if (quality < 1 || quality > 100) {
        return fail(fmt::format("JPEG quality {} is outside 1..100", quality));
    }
    if (auto valid = check_view(image); !valid) return std::move(valid).take_error();
    if (image.width > JPEG_MAX_DIMENSION || image.height > JPEG_MAX_DIMENSION) {
        return fail(
            fmt::format("picture of {}x{} pixels is too large for JPEG (at most {} per side)",
                        image.width, image.height, JPEG_MAX_DIMENSION));
    }

    // Zeroed so that jpeg_destroy_compress finds a null memory manager and does nothing if
    // creation itself failed.
    jpeg_compress_struct cinfo{};
    JpegErrors errors;
    install_errors(&errors);
    cinfo.err = &errors.manager;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool encoded = run_jpeg_encode(&cinfo, &errors, &image, quality, &buffer, &size);
    jpeg_destroy_compress(&cinfo);
    if (!encoded) {
        std::free(buffer);
        return fail(fmt::format("JPEG encoding failed: {}", errors.message));
    }
    // The library was given a null buffer, so it allocated this one with malloc and it has to go
    // back through free.
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Result<DecodedImage> decode_jpeg(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors;
    install_errors(&errors);
    cinfo.err = &errors.manager;
    jpeg_progress_mgr progress{};
    const auto failed = [&](std::string cause) {
        jpeg_destroy_decompress(&cinfo);
        return fail(fmt::format("invalid JPEG: {}", cause));
    };
    // Nothing has been created yet, so this return does not go through failed and its destroy
    // call.
    if (bytes.empty()) return fail("invalid JPEG: no data");
    if (!run_jpeg_read_header(&cinfo, &errors, &progress, bytes)) return failed(errors.message);

    // libjpeg converts neither of these to RGB, so they are refused here with a clearer text.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        return failed("CMYK pictures are not supported");
    }
    // The limit error keeps its own wording, so the struct is destroyed here instead of through
    // failed.
    if (auto size = check_decode_size(cinfo.image_width, cinfo.image_height, limits); !size) {
        jpeg_destroy_decompress(&cinfo);
        return std::move(size).take_error();
    }

    DecodedImage decoded;
    decoded.has_alpha = false;
    decoded.image.width = cinfo.image_width;
    decoded.image.height = cinfo.image_height;
    // No scaling is requested, so the output size equals the header's and the decoded rows fill
    // this buffer exactly.
    decoded.image.rgba.resize(size_t{cinfo.image_width} * cinfo.image_height * 4);
    if (!run_jpeg_decode(&cinfo, &errors, decoded.image.rgba.data())) {
        return failed(errors.message);
    }
    jpeg_destroy_decompress(&cinfo);
    return decoded;
}

}  // namespace tarn::base
