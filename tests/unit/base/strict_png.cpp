/*
 * Decodes a PNG for tests and turns any irregularity into an error. The bytes are first walked
 * chunk by chunk without libpng, then decoded by libpng from memory, and the pixels are widened to
 * RGBA. One ReadState on the stack links the callbacks to the reader: it carries the read
 * position, the message and the jump target. Fatal errors leave libpng by longjmp, while warnings
 * are remembered and fail the read at the end.
 */
#include "strict_png.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <string>

#include "base/format.h"

namespace tarn::test {
namespace {

constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Does no bounds check: the caller must make sure that four bytes exist from the given position.
// The bytes 00 00 01 02 give 258.
uint32_t be32(std::span<const uint8_t> bytes, size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
           uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

bool is_letter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

Result<void> check_chunks(std::span<const uint8_t> bytes) {
    // The size test comes first, so memcmp stays inside the data and the subtraction in the loop
    // cannot wrap.
    if (bytes.size() < sizeof kSignature ||
        std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
        return fail("no PNG signature");
    }
    bool first = true;
    for (size_t at = sizeof kSignature;;) {
        // An empty chunk takes 12 bytes: length, type and CRC, four each. A file that ends without
        // IEND is caught here as well, with 0 bytes left.
        if (bytes.size() - at < 12) return fail(fmt::format("chunk cut short at byte {}", at));
        const uint32_t length = be32(bytes, at);
        // PNG limits a length to 2^31 - 1. The length is compared with what remains, so no sum can
        // overflow; at least 12 bytes are known to be left.
        if (length > 0x7FFFFFFFu || length > bytes.size() - at - 12) {
            return fail(fmt::format("chunk length {} at byte {} runs past the end", length, at));
        }
        const std::string type(bytes.begin() + at + 4, bytes.begin() + at + 8);
        for (char c : type) {
            if (!is_letter(static_cast<uint8_t>(c))) {
                return fail(fmt::format("chunk type at byte {} is not four letters", at));
            }
        }
        if (first && type != "IHDR") return fail(fmt::format("first chunk is {}", type));
        first = false;
        // The CRC covers type and data; crc32 of a null buffer would reset it, so none is passed.
        const uLong crc = crc32_z(0, bytes.data() + at + 4, size_t{length} + 4);
        const uint32_t stored = be32(bytes, at + 8 + length);
        if (crc != stored) {
            return fail(fmt::format("{} chunk at byte {}: CRC {:08x} stored, {:08x} computed", type,
                                    at, stored, crc));
        }
        // Moves past the data and the 12 bytes around it: an IHDR at byte 8 with 13 bytes of data
        // puts the next chunk at 33.
        at += size_t{length} + 12;
        if (type == "IEND") {
            if (length != 0) return fail("IEND chunk has data");
            if (at != bytes.size()) {
                return fail(fmt::format("{} bytes after IEND", bytes.size() - at));
            }
            return {};
        }
    }
}

// Handed to libpng as both its error pointer and its read pointer, so it must outlive the png
// struct.
struct ReadState {
    std::span<const uint8_t> bytes;
    size_t at = 0;
    std::string error;
    std::jmp_buf jump;
};

// libpng does not expect this handler to return. The message is copied into the state before the
// jump leaves libpng's frames.
void on_error(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    state->error = message;
    std::longjmp(state->jump, 1);
}

void on_warning(png_structp png, png_const_charp message) {
    // Warnings are what libpng gives for damage it steps over; a strict reader fails on them.
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    // Keeps the first warning and lets decoding go on; a later fatal error replaces it.
    if (state->error.empty()) state->error = std::string("warning: ") + message;
}

void on_read(png_structp png, png_bytep out, png_size_t size) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below runs only when enough bytes are left.
    if (state->bytes.size() - state->at < size) png_error(png, "read past the end of the data");
    std::memcpy(out, state->bytes.data() + state->at, size);
    state->at += size;
}

}  // namespace

Result<StrictPng> read_png_strictly(std::span<const uint8_t> bytes) {
    if (auto chunks = check_chunks(bytes); !chunks) return std::move(chunks).take_error();

    ReadState state;
    state.bytes = bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is null if either create call failed, so one test covers both, and the destroy call
    // accepts a null png.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return fail("cannot start libpng");
    }
    StrictPng result;
    // Has to be set before the calls below, because on_error jumps here. png and info are not
    // assigned again after this point, so they can still be used for the cleanup.
    if (setjmp(state.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return fail("libpng: " + state.error);
    }
    png_set_read_fn(png, &state, on_read);
    // Expands palettes, low bit depths and transparency, and cuts 16-bit samples to 8, so each
    // pixel below has one to four whole bytes.
    png_read_png(png, info, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_PACKING,
                 nullptr);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    result.color_type = png_get_color_type(png, info);
    png_bytepp rows = png_get_rows(png, info);
    const size_t unread = bytes.size() - state.at;
    std::string warning = state.error;

    result.image.width = width;
    result.image.height = height;
    result.image.rgba.resize(size_t{width} * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // One channel is gray, two are gray and alpha, three RGB, four RGBA. A gray and alpha
            // pixel of 80, 200 becomes 80, 80, 80, 200.
            const png_byte* in = rows[y] + size_t{x} * channels;
            uint8_t* out = &result.image.rgba[(size_t{y} * width + x) * 4];
            const bool gray = channels < 3;
            out[0] = in[0];
            out[1] = gray ? in[0] : in[1];
            out[2] = gray ? in[0] : in[2];
            out[3] = channels == 2 ? in[1] : channels == 4 ? in[3] : 255;
        }
    }
    // The rows belong to libpng, so they are freed only after the pixels have been copied.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!warning.empty()) return fail("libpng: " + warning);
    if (unread != 0) return fail(fmt::format("libpng left {} bytes unread", unread));
    return result;
}

}  // namespace tarn::test
