/*
 * Copies one desktop rectangle through the screen interface and moves the pixels into a capture.
 * The size is checked before the copy and again on the picture that comes back. A timing line is
 * written on success alone.
 */
#include "capture/native_capture.h"

#include <utility>

#include "base/format.h"

namespace tarn::capture {

Result<RawCapture> native_capture_rect(const CaptureContext& context,
                                       const platform::ScreenRect& rect) {
    const auto start = context.clock.now();
    if (rect.width == 0 || rect.height == 0) return fail("Invalid region size");
    // The same call is dereferenced after the copy, which is valid only because a size without a
    // value has been turned away here.
    if (!platform::rgba_byte_size(rect.width, rect.height)) {
        return fail(fmt::format("Capture area {}x{} is too large", rect.width, rect.height));
    }

    auto copied = context.screen.copy_rect(rect);
    // The platform's error passes on unchanged, so that callers can put its text in their
    // fall-back line.
    if (!copied) return std::move(copied).take_error();
    platform::RgbaImage& image = copied.value();

    // The pixels become the capture as they are, so they must be exactly the rectangle asked for.
    if (image.width != rect.width || image.height != rect.height ||
        image.rgba.size() != *platform::rgba_byte_size(rect.width, rect.height)) {
        return fail("Failed to build RGBA image from native capture");
    }

    context.write_line(
        fmt::format("[capture/windows/native-region/raw] origin=({}, {}) size={}x{} total={}ms",
                    rect.x, rect.y, rect.width, rect.height, elapsed_ms(context.clock, start)));
    return RawCapture{std::move(image.rgba), rect.width, rect.height, std::nullopt};
}

}  // namespace tarn::capture
