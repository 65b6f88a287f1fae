#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tarn::capture {

// The pixel rectangle of one monitor inside a stacked multi-monitor picture.
struct CapturePage {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    friend bool operator==(const CapturePage&, const CapturePage&) = default;
};

// One captured picture in memory: RGBA, 8 bits per channel, rows top to bottom.
struct RawCapture {
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
    // Only the stacked multi-monitor full-screen picture carries pages.
    std::optional<std::vector<CapturePage>> pages;
};

}  // namespace tarn::capture
