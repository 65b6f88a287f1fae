#include "scrolling/scrolling_capture_command.h"

#include "capture/temp_capture.h"

namespace tarn::scrolling {

Result<capture::CapturePathPayload> scrolling_capture(int32_t x, int32_t y, uint32_t width,
                                                      uint32_t height, ScrollCaptureDeps& deps) {
    const ScrollCaptureConfig config = scrolling_capture_config();
    auto result =
        start_scroll_capture(config, x, y, width, height, kScrollingCaptureMaxFrames, deps);
    if (!result) return std::move(result).take_error();
    auto path = capture::write_temp_capture("scroll", result->png);
    if (!path) return std::move(path).take_error();
    return capture::CapturePathPayload{std::move(path).value(), result->width, result->height};
}

}  // namespace tarn::scrolling
