/*
 * Carries one capture from request to reply: it settles the rectangle, runs the capture loop,
 * writes the PNG to a temporary file and offers the same bytes to the keep callback. An error from
 * the loop or the file returns before the callback is reached. The JSON step works from the
 * finished payload alone.
 */
#include "scrolling/scrolling_capture_command.h"

#include "capture/temp_capture.h"

namespace tarn::scrolling {

Result<ScrollingCapturePayload> scrolling_capture(const ScrollingCaptureRequest& request,
                                                  ScrollCaptureDeps& deps,
                                                  const KeepStitched& keep) {
    platform::ScreenRect rect{request.x, request.y, request.width, request.height};
    // A managed window's frame (title bar, borders) is not part of what it shows.
    if (request.window_id && deps.windows != nullptr) {
        // A failed lookup or an empty client area is no error: the requested rectangle then stays
        // in use.
        if (auto client = deps.windows->client_rect(*request.window_id);
            client && client->width > 0 && client->height > 0) {
            rect = *client;
        }
    }
    const ScrollCaptureConfig config = scrolling_capture_config();
    auto result = start_scroll_capture(config, rect.x, rect.y, rect.width, rect.height,
                                       kScrollingCaptureMaxFrames, deps, request.click);
    if (!result) return std::move(result).take_error();
    auto path = capture::write_temp_capture("scroll", result->png);
    if (!path) return std::move(path).take_error();
    // Kept once the file is whole, so a capture the user is told failed is never kept.
    std::optional<capture::IntakeRecord> kept;
    // An empty record does not fail the capture. It stands both for a callback that kept nothing
    // and for no callback at all.
    if (keep) kept = keep(result->png, result->width, result->height);
    return ScrollingCapturePayload{
        capture::CapturePathPayload{std::move(path).value(), result->width, result->height,
                                    std::move(kept)},
        result->stop, result->frames};
}

base::OrderedJson scrolling_capture_json(const ScrollingCapturePayload& payload) {
    base::OrderedJson json = capture::capture_payload_json(payload.picture);
    json["stopReason"] = scroll_stop_code(payload.stop);
    // The picture's height is its row count, and the limit is the constant that was passed to the
    // loop, so the message names the limit that applied.
    const ScrollHeld held{payload.frames, payload.picture.height, kScrollingCaptureMaxFrames};
    if (auto message = scroll_stop_message(payload.stop, held)) json["stopMessage"] = *message;
    return json;
}

}  // namespace tarn::scrolling
