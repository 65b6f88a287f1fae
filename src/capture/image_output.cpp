/*
 * Turns a captured picture into a PNG payload that keeps the picture's size and pages. The window
 * and monitor path wraps the plain conversion in two clock readings and reports them on standard
 * error; a failed encoding returns before that line is printed.
 */
#include "capture/image_output.h"

#include <cstdio>
#include <utility>

#include "base/format.h"

namespace tarn::capture {
namespace {

// Whole milliseconds, truncated.
long long whole_ms(std::chrono::steady_clock::duration elapsed) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

}  // namespace

Result<CaptureDataPayload> to_data_payload(RawCapture capture, const base::PngOptions& options) {
    auto png = base::encode_png({capture.rgba, capture.width, capture.height}, options);
    if (!png) return fail(fmt::format("Failed to encode PNG: {}", png.error()));
    return CaptureDataPayload{std::move(*png), capture.width, capture.height,
                              std::move(capture.pages), std::nullopt};
}

Result<CaptureDataPayload> encode_capture_png(RawCapture capture, std::string_view word,
                                              std::chrono::steady_clock::time_point started,
                                              base::Clock& clock) {
    const auto encode_start = clock.now();
    // The encode time covers this call alone, while the total also holds the capture before it:
    // with `started` at 0 ms and encoding from 30 to 75 ms, the line shows encode_png=45ms
    // total=75ms.
    auto payload = to_data_payload(std::move(capture), kUnfilteredCapturePng);
    if (!payload) return payload;
    const auto end = clock.now();
    fmt::print(stderr, "[capture/{}] encode_png={}ms total={}ms size={}x{} png_bytes={}\n", word,
               whole_ms(end - encode_start), whole_ms(end - started), payload->width,
               payload->height, payload->png.size());
    std::fflush(stderr);
    return payload;
}

}  // namespace tarn::capture
