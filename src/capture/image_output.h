#pragma once

#include <chrono>
#include <string_view>

#include "base/clock.h"
#include "base/png_codec.h"
#include "base/result.h"
#include "capture/capture_payload.h"
#include "capture/raw_capture.h"

namespace tarn::capture {

// Window, monitor and region captures and the clipboard: speed first, no row filter.
inline constexpr base::PngOptions kUnfilteredCapturePng{base::PngFilter::none,
                                                        base::PngColor::rgba};
// "capture_screen": the adaptive filter, for a smaller file of the whole desktop.
inline constexpr base::PngOptions kFilteredCapturePng{base::PngFilter::adaptive,
                                                      base::PngColor::rgba};

// The capture's picture as PNG with `options`, its size and its pages (moved, unchanged).
// Failure: "Failed to encode PNG: {}".
Result<CaptureDataPayload> to_data_payload(RawCapture capture, const base::PngOptions& options);

// For the window and monitor captures: the unfiltered PNG as the data form, then one line on
// standard error:
// "[capture/{word}] encode_png={}ms total={}ms size={w}x{h} png_bytes={}", the total counted
// from `started`, which the caller took before capturing.
Result<CaptureDataPayload> encode_capture_png(RawCapture capture, std::string_view word,
                                              std::chrono::steady_clock::time_point started,
                                              base::Clock& clock);

}  // namespace tarn::capture
