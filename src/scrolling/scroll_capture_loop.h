#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/result.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/window_lookup.h"
#include "scrolling/scroll_config.h"
#include "scrolling/scroll_log.h"
#include "scrolling/scroll_stop.h"
#include "scrolling/stitching.h"

namespace tarn::scrolling {

struct ScrollCaptureDeps {
    platform::InputFactory open_input;
    platform::Screen& screen;
    base::Sleeper& sleeper;
    ScrollLog& log;
    // Which window is under the pointer and which has the focus; without it the capture cannot
    // tell that its input stopped reaching the target.
    platform::WindowLookup* windows = nullptr;
    // Set from another thread to end the capture with the rows stitched so far.
    const std::atomic<bool>* cancelled = nullptr;
};

struct ScrollCaptureResult {
    std::vector<uint8_t> png;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frames = 0;
    ScrollStop stop = ScrollStop::reached_end;
};

// Clicks into the window under the rectangle, where the user clicked it (kept inside the
// rectangle) or, without that point, a third down its middle; scrolls it pass after pass, and
// stitches every frame's new rows into one tall picture, answered as PNG with the reason it
// ended. Runs on the caller's thread; every wait is a sleep of that thread.
Result<ScrollCaptureResult> start_scroll_capture(
    const ScrollCaptureConfig& config, int32_t x, int32_t y, uint32_t width, uint32_t height,
    uint32_t max_frames, ScrollCaptureDeps& deps,
    std::optional<platform::ScreenPoint> click = std::nullopt);

}  // namespace tarn::scrolling
