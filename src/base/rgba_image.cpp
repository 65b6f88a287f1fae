/*
 * Guards picture sizes: one check holds the sides a header claims against the limits before pixels
 * are allocated, the other compares a borrowed buffer's length with its sides, and each answers
 * with an empty Status or a message naming the sizes.
 */
#include "base/rgba_image.h"

#include "base/format.h"

namespace tarn::base {

Status check_decode_size(uint64_t width, uint64_t height, const DecodeLimits& limits) {
    if (width == 0 || height == 0) {
        return fail(fmt::format("image of {}x{} pixels is empty", width, height));
    }
    if (width > limits.max_side || height > limits.max_side) {
        return fail(fmt::format("image of {}x{} pixels exceeds the limit of {} pixels per side",
                                width, height, limits.max_side));
    }
    // Both factors are at most 2^32 here, so the product fits before the * 4.
    if (width * height > limits.max_rgba_bytes / 4) {
        // With the default limits the bound is 134217728 pixels: 16384x8192 is exactly that and
        // passes, 16384x8193 is refused.
        return fail(fmt::format("image of {}x{} pixels exceeds the limit of {} MiB of pixels",
                                width, height, limits.max_rgba_bytes >> 20));
    }
    return {};
}

Status check_view(const RgbaView& image) {
    if (image.width == 0 || image.height == 0) {
        return fail(fmt::format("picture of {}x{} pixels is empty", image.width, image.height));
    }
    // Widened before multiplying: in 32 bits, 32768x32768x4 would wrap to 0.
    const uint64_t expected = uint64_t{image.width} * image.height * 4;
    if (image.rgba.size() != expected) {
        return fail(fmt::format("pixel buffer of {} bytes does not match {}x{} RGBA ({} bytes)",
                                image.rgba.size(), image.width, image.height, expected));
    }
    return {};
}

}  // namespace tarn::base
