/*
 * Takes one capture of the box around the monitors and later serves each overlay its own part.
 * capture_session_screenshot stores the pixels with both the requested and the captured size, and
 * cut_overlay_crop uses the ratio of the two to turn screen coordinates into capture pixels.
 * get_overlay_screenshot prefers a cached BMP file and otherwise cuts and encodes a PNG on
 * request.
 */
#include "overlay/overlay_screenshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/base64.h"
#include "base/format.h"
#include "base/png_codec.h"
#include "capture/capture_payload.h"
#include "overlay/selection_session.h"

namespace tarn::overlay {
namespace {

// Clamped before the cast, since converting a double outside the target's range is undefined.
uint32_t rounded_u32(double value) {
    return static_cast<uint32_t>(std::clamp(std::round(value), 0.0, 4294967295.0));
}

}  // namespace

Status capture_session_screenshot(SelectionState& state, platform::Screen& screen, uint64_t session,
                                  const ScreenBox& box, const LogLine& err_line) {
    const auto width = static_cast<uint32_t>(box.right - box.left);
    const auto height = static_cast<uint32_t>(box.bottom - box.top);
    if (width == 0 || height == 0) return fail("Invalid region size");
    auto picture = screen.copy_rect({box.left, box.top, width, height});
    if (!picture) {
        err_line(fmt::format("[selector/session {}] phase=screenshot_capture_failed error={}",
                             session, picture.error()));
        return fail(picture.error());
    }
    // The copy may outlast its session; the picture is then dropped and the call still succeeds.
    if (state.session_counter.load() != session) return {};
    auto slot = state.screenshot.lock();
    if (!slot) return {};
    **slot = SessionScreenshot{std::move(picture->rgba),
                               picture->width,
                               picture->height,
                               box.left,
                               box.top,
                               width,
                               height};
    return {};
}

// The width and height arguments describe the pixels, while the reply gives the overlay's own
// size. The two differ when the capture is scaled.
Result<base::Json> encode_overlay_crop(std::span<const uint8_t> rgba, uint32_t width,
                                       uint32_t height, const OverlayMetadata& overlay) {
    auto png =
        base::encode_png({rgba, width, height}, {base::PngFilter::none, base::PngColor::rgba});
    if (!png) return fail(fmt::format("Failed to encode overlay screenshot: {}", png.error()));
    return base::Json{{"dataUrl", "data:image/png;base64," + base::base64::encode(*png)},
                      {"width", overlay.width},
                      {"height", overlay.height},
                      {"offsetX", overlay.x},
                      {"offsetY", overlay.y}};
}

Result<base::RgbaImage> cut_overlay_crop(const SessionScreenshot& shot,
                                         const OverlayMetadata& overlay) {
    // Guards the row copies below, which read straight from the pixel buffer.
    const uint64_t needed = uint64_t{shot.captured_width} * 4 * shot.captured_height;
    if (needed > shot.pixels.size()) return fail("Failed to rebuild overlay screenshot buffer");

    // Capture pixels per requested pixel, 1 when nothing was requested. With 4480 requested and
    // 2240 captured, p is 0.5.
    const double p =
        shot.requested_width ? double(shot.captured_width) / shot.requested_width : 1.0;
    const double q =
        shot.requested_height ? double(shot.captured_height) / shot.requested_height : 1.0;
    // Distance from the box's corner, which may be negative itself: an overlay at x 0 in a box
    // starting at -1920 lies 1920 in, so at p 0.5 its crop starts at column 960.
    const int64_t dx = std::max<int64_t>(int64_t{overlay.x} - shot.left, 0);
    const int64_t dy = std::max<int64_t>(int64_t{overlay.y} - shot.top, 0);
    const uint32_t x0 = rounded_u32(double(dx) * p);
    const uint32_t y0 = rounded_u32(double(dy) * q);
    const uint32_t wanted_w = std::max(rounded_u32(overlay.width * p), 1u);
    const uint32_t wanted_h = std::max(rounded_u32(overlay.height * q), 1u);
    // Start and size are rounded apart and can overshoot by a pixel: for x 5, width 5 and 5
    // captured columns at p 0.5, both round to 3, and the crop is trimmed to 2. A start past the
    // edge gives 0 and the error below.
    const uint32_t cw =
        std::min(x0 >= shot.captured_width ? 0 : shot.captured_width - x0, wanted_w);
    const uint32_t ch =
        std::min(y0 >= shot.captured_height ? 0 : shot.captured_height - y0, wanted_h);
    if (cw == 0 || ch == 0) return fail("Overlay screenshot crop is empty");

    base::RgbaImage crop{cw, ch, std::vector<uint8_t>(size_t{cw} * ch * 4)};
    for (uint32_t row = 0; row < ch; ++row) {
        // Source rows are captured_width pixels apart, crop rows only cw, so each row is copied by
        // itself.
        std::memcpy(crop.rgba.data() + size_t{row} * cw * 4,
                    shot.pixels.data() + (size_t{y0 + row} * shot.captured_width + x0) * 4,
                    size_t{cw} * 4);
    }
    return crop;
}

Result<base::Json> get_overlay_screenshot(SelectionState& state, const std::string& label) {
    {
        // Each lock taken here is released before the next, so this function imposes no lock order
        // on others.
        auto cache = state.bmp_cache.lock();
        if (!cache) return fail(lock_error_text());
        if (auto found = (*cache)->find(label); found != (*cache)->end()) {
            const OverlayBmpEntry& entry = found->second;
            // This size is that of the picture in the file, as write_overlay_bmps recorded it; the
            // PNG path below reports the metadata's size.
            return base::Json{{"imagePath", capture::path_text(entry.path)},
                              {"width", entry.width},
                              {"height", entry.height},
                              {"offsetX", entry.x},
                              {"offsetY", entry.y},
                              {"nativeBackground", true}};
        }
    }
    OverlayMetadata overlay;
    {
        auto metadata = state.metadata.lock();
        if (!metadata) return fail(lock_error_text());
        auto found = (*metadata)->find(label);
        if (found == (*metadata)->end())
            return fail(fmt::format("No overlay metadata available for {}", label));
        overlay = found->second;
    }
    auto slot = state.screenshot.lock();
    if (!slot) return fail(lock_error_text());
    if (!(*slot)->has_value()) return fail("No overlay screenshot available");
    // A reference into the slot, valid only while the lock above is held.
    const SessionScreenshot& shot = ***slot;
    auto crop = cut_overlay_crop(shot, overlay);
    if (!crop) return std::move(crop).take_error();
    auto reply = encode_overlay_crop(crop->rgba, crop->width, crop->height, overlay);
    // The window itself shows the picture beneath the page; the page needs it only for editing.
    if (reply) (*reply)["nativeBackground"] = true;
    return reply;
}

}  // namespace tarn::overlay
