#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace tarn::base {

// The codecs' picture: 8 bits per channel in the order red, green, blue, alpha; rows top to
// bottom, each exactly width * 4 bytes, back to back.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

// A borrowed picture in the same layout, so a capture's buffer is encoded without a copy.
struct RgbaView {
    std::span<const uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
};

inline RgbaView view_of(const RgbaImage& image) {
    return RgbaView{image.rgba, image.width, image.height};
}
// A view of a temporary would dangle once the statement ends.
RgbaView view_of(const RgbaImage&& image) = delete;

// A decoded picture and whether its source had an alpha channel (or a transparent colour), so a
// re-encoder can keep the source's colour type.
struct DecodedImage {
    RgbaImage image;
    bool has_alpha = true;
};

// Sizes read from a file header are checked against these before any pixel memory is taken.
// The side limit leaves room for tall stitched scrolling captures; the byte limit is the real cap.
struct DecodeLimits {
    uint32_t max_side = 65535;
    uint64_t max_rgba_bytes = uint64_t{512} << 20;
};

// "image of {w}x{h} pixels exceeds ..." when the header's size is out of bounds, or when either
// side is 0.
Status check_decode_size(uint64_t width, uint64_t height, const DecodeLimits& limits);

// The view is non-empty and its buffer holds exactly width * height * 4 bytes.
Status check_view(const RgbaView& image);

}  // namespace tarn::base
