/*
 * Captures one window by looking its identifier up in the current window list, asking the platform
 * for its pixels and checking the picture before handing it on. Each step returns early with its
 * own message, so the timing line is written only for a successful capture.
 */
#include "capture/window_capture.h"

#include <algorithm>
#include <utility>

#include "base/format.h"
#include "capture/rgba_ops.h"

namespace tarn::capture {

Result<RawCapture> capture_window_image(const CaptureContext& context, uint32_t window_id) {
    const auto start = context.clock.now();
    auto windows = context.windows.windows();
    if (!windows) return fail(fmt::format("Failed to enumerate windows: {}", windows.error()));
    const bool found =
        std::any_of(windows->begin(), windows->end(),
                    [&](const platform::TopLevelWindow& window) { return window.id == window_id; });
    if (!found) return fail(fmt::format("Window {} not found", window_id));

    // A second clock reading separates the capture itself from the total, which includes listing
    // the windows.
    const auto capture_start = context.clock.now();
    auto captured = context.windows.capture_window(window_id);
    if (!captured) return fail(fmt::format("Failed to capture window: {}", captured.error()));
    platform::RgbaImage& picture = captured.value();
    // Checked before the size is logged or the pixels are moved, so callers never receive a
    // malformed picture.
    if (!is_well_formed(picture)) {
        return fail(fmt::format("Failed to capture window: {}", kMalformedPictureText));
    }

    context.write_line(fmt::format("[capture/window/raw] id={} capture={}ms total={}ms size={}x{}",
                                   window_id, elapsed_ms(context.clock, capture_start),
                                   elapsed_ms(context.clock, start), picture.width,
                                   picture.height));
    return RawCapture{std::move(picture.rgba), picture.width, picture.height, std::nullopt};
}

}  // namespace tarn::capture
