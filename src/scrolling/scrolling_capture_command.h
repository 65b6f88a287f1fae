#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "base/json.h"
#include "base/result.h"
#include "capture/capture_payload.h"
#include "scrolling/scroll_capture_loop.h"
#include "scrolling/scroll_stop.h"

namespace tarn::scrolling {

// Frames a scrolling capture may stitch, the first one included.
inline constexpr uint32_t kScrollingCaptureMaxFrames = 50;

struct ScrollingCaptureRequest {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // The target window: its area without the window manager's frame is what gets captured.
    std::optional<uint32_t> window_id;
    // Where the user clicked the window: the capture's own click goes there.
    std::optional<platform::ScreenPoint> click;
};

struct ScrollingCapturePayload {
    capture::CapturePathPayload picture;
    ScrollStop stop = ScrollStop::reached_end;
    // Frames stitched into the picture.
    uint32_t frames = 0;
};

// Keeps the stitched picture in the library's intake and answers its record; none when it could
// not be kept, which the capture survives as before.
using KeepStitched = std::function<std::optional<capture::IntakeRecord>(
    std::span<const uint8_t> png, uint32_t width, uint32_t height)>;

// "scrolling_capture": one tall picture of the window, written as a "scroll" PNG in the
// temporary captures folder, then kept by `keep` before anyone sees it. The loop's and the file's
// error texts pass unchanged.
Result<ScrollingCapturePayload> scrolling_capture(const ScrollingCaptureRequest& request,
                                                  ScrollCaptureDeps& deps,
                                                  const KeepStitched& keep = {});

// {"path","width","height"[,"intake"],"stopReason"[,"stopMessage"]}: the message only for a
// capture that ended before the document's end.
base::OrderedJson scrolling_capture_json(const ScrollingCapturePayload& payload);

}  // namespace tarn::scrolling
