#pragma once

#include <cstdint>

#include "base/rgba_image.h"

namespace tarn::scrolling {

using Frame = base::RgbaImage;

// Columns of a frame that the overlap analysis looks at.
struct ContentBand {
    uint32_t x = 0;
    uint32_t width = 0;
};

// Rows added to a detected overlap: (detected overlap, search height) -> rows.
using OverlapSafetyRowsHook = uint32_t (*)(uint32_t detected_overlap, uint32_t search_height);
// Header rows of the current frame to leave out: (previous, current, width, height) -> rows.
using StaticTopRowsHook = uint32_t (*)(const Frame& previous, const Frame& current, uint32_t width,
                                       uint32_t height);
// The analysed columns: (previous, current, width) -> band.
using ContentBandHook = ContentBand (*)(const Frame& previous, const Frame& current,
                                        uint32_t width);

// The capture engine's settings, fixed by the command for every capture.
struct ScrollCaptureConfig {
    OverlapSafetyRowsHook overlap_safety_rows = nullptr;
    StaticTopRowsHook detect_static_top_rows = nullptr;
    ContentBandHook content_band = nullptr;
    double tie_tolerance = 0.0;
    double min_texture = 0.0;
    float target_scroll_fraction = 0.7f;
    float fallback_overlap_fraction = 0.3f;
    uint32_t seam_blend_rows = 4;
    uint32_t max_bands = 8;
    bool use_wheel = false;
};

// (0, max(width, 1)): the whole frame, whatever it shows.
ContentBand full_width_content_band(const Frame& previous, const Frame& current, uint32_t width);

// The settings "scrolling_capture" uses: no safety rows, no static header, the full width.
ScrollCaptureConfig scrolling_capture_config();

}  // namespace tarn::scrolling
