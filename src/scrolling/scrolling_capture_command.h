#pragma once

#include <cstdint>
#include <optional>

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

// "scrolling_capture": one tall picture of the window, written as a "scroll" PNG in the
// temporary captures folder. The loop's and the file's error texts pass unchanged.
Result<ScrollingCapturePayload> scrolling_capture(const ScrollingCaptureRequest& request,
                                                  ScrollCaptureDeps& deps);

// {"path","width","height","stopReason"[,"stopMessage"]}: the message only for a capture that
// ended before the document's end.
base::OrderedJson scrolling_capture_json(const ScrollingCapturePayload& payload);

}  // namespace tarn::scrolling
