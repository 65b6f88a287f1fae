#include "scrolling/fixed_bands.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tarn::scrolling {
namespace {

// A live element in a fixed bar (a clock, a badge, a spinner) changes a small box of it; rows
// that differ only there still belong to the bar. Wider or taller changes are content.
constexpr uint32_t kLiveBoxWidthDivisor = 4;
constexpr uint32_t kLiveBoxHeightDivisor = 8;
constexpr uint32_t kMostLiveBoxRows = 64;

struct Span {
    uint32_t first = 0;
    uint32_t end = 0;
};

class RowComparer {
  public:
    RowComparer(const Frame& previous, const Frame& current)
        : previous_(previous), current_(current), stride_(size_t{current.width} * 4) {}

    // The columns between the first and the last pixel that differ; nothing for equal rows.
    std::optional<Span> differing(uint32_t y) const {
        const uint8_t* a = previous_.rgba.data() + y * stride_;
        const uint8_t* b = current_.rgba.data() + y * stride_;
        if (std::memcmp(a, b, stride_) == 0) return std::nullopt;
        const uint32_t w = current_.width;
        uint32_t first = 0;
        while (first < w && std::memcmp(a + size_t{first} * 4, b + size_t{first} * 4, 4) == 0) {
            ++first;
        }
        uint32_t end = w;
        while (end > first &&
               std::memcmp(a + size_t{end - 1} * 4, b + size_t{end - 1} * 4, 4) == 0) {
            --end;
        }
        return Span{first, end};
    }

  private:
    const Frame& previous_;
    const Frame& current_;
    size_t stride_;
};

// Rows of the band that grows from one edge, row after row (`row(i)` is the i-th from that
// edge, up to `most` rows): rows that are the same, and at most one small box of change
// inside it that is followed by rows that are the same again.
uint32_t band_rows(const RowComparer& rows, uint32_t most, uint32_t width, uint32_t height,
                   const auto& row) {
    const uint32_t box_width = std::max(width / kLiveBoxWidthDivisor, 1u);
    const uint32_t box_rows =
        std::min(kMostLiveBoxRows, std::max(height / kLiveBoxHeightDivisor, 1u));
    uint32_t band = 0;
    std::optional<Span> box;
    uint32_t box_start = 0;
    for (uint32_t i = 0; i < most; ++i) {
        const std::optional<Span> changed = rows.differing(row(i));
        if (!changed) {
            band = i + 1;
            continue;
        }
        if (!box) {
            box = changed;
            box_start = i;
        } else {
            box->first = std::min(box->first, changed->first);
            box->end = std::max(box->end, changed->end);
        }
        if (box->end - box->first > box_width || i - box_start + 1 > box_rows) break;
    }
    return band;
}

}  // namespace

FixedBands detect_fixed_bands(const Frame& previous, const Frame& current) {
    FixedBands bands;
    if (previous.width != current.width || previous.height != current.height) return bands;
    const uint32_t w = current.width;
    const uint32_t h = current.height;
    const RowComparer rows(previous, current);
    bands.top = band_rows(rows, h, w, h, [](uint32_t i) { return i; });
    bands.bottom = band_rows(rows, h - bands.top, w, h, [h](uint32_t i) { return h - 1 - i; });
    return bands;
}

}  // namespace tarn::scrolling
