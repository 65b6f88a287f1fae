#include "scrolling/scroll_config.h"

#include <algorithm>

namespace tarn::scrolling {
namespace {

uint32_t no_safety_rows(uint32_t, uint32_t) {
    return 0;
}

uint32_t no_static_top_rows(const Frame&, const Frame&, uint32_t, uint32_t) {
    return 0;
}

}  // namespace

ContentBand full_width_content_band(const Frame&, const Frame&, uint32_t width) {
    return {0, std::max(width, 1u)};
}

ScrollCaptureConfig scrolling_capture_config() {
    ScrollCaptureConfig config;
    config.overlap_safety_rows = no_safety_rows;
    config.detect_static_top_rows = no_static_top_rows;
    config.content_band = full_width_content_band;
    return config;
}

}  // namespace tarn::scrolling
