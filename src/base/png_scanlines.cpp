#include "base/png_scanlines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tarn::base {
namespace {

enum FilterType : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// The distances from p = a + b - c, worked out without p, and chosen by selects rather than
// branches, so the row loops vectorise.
inline uint8_t paeth_predictor(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    const int b_or_c = pb <= pc ? b : c;
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : b_or_c);
}

// The filtered byte's weight in the usual choice heuristic: its distance from zero as a signed
// byte, so rows of small differences win.
inline uint32_t weight(uint8_t value) {
    return value < 128 ? value : 256u - value;
}

template <FilterType kType>
inline uint8_t predict(uint8_t a, uint8_t b, uint8_t c) {
    if constexpr (kType == kSub) return a;
    if constexpr (kType == kUp) return b;
    if constexpr (kType == kAverage) return static_cast<uint8_t>((a + b) >> 1);
    if constexpr (kType == kPaeth) return paeth_predictor(a, b, c);
    return 0;
}

// Filters one row into `out` and answers the row's total weight. The first pixel has no left
// neighbour; the rest of the row runs without that test, so the compiler can vectorise it.
template <FilterType kType>
uint64_t filter_row(const uint8_t* row, const uint8_t* above, size_t n, size_t bpp, uint8_t* out) {
    uint64_t sum = 0;
    const size_t lead = std::min(bpp, n);
    for (size_t i = 0; i < lead; ++i) {
        const auto value = static_cast<uint8_t>(row[i] - predict<kType>(0, above[i], 0));
        out[i] = value;
        sum += weight(value);
    }
    for (size_t i = lead; i < n; ++i) {
        const auto value =
            static_cast<uint8_t>(row[i] - predict<kType>(row[i - bpp], above[i], above[i - bpp]));
        out[i] = value;
        sum += weight(value);
    }
    return sum;
}

uint64_t weigh_unfiltered(const uint8_t* row, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += weight(row[i]);
    return sum;
}

}  // namespace

size_t png_scanline_size(uint32_t width, PngColor color) {
    return 1 + size_t{width} * (color == PngColor::rgb ? 3 : 4);
}

PngScanlineWriter::PngScanlineWriter(const RgbaView& image, const PngOptions& options)
    : image_(image),
      options_(options),
      row_bytes_(png_scanline_size(image.width, options.color) - 1),
      pixel_bytes_(options.color == PngColor::rgb ? 3 : 4) {
    if (options_.color == PngColor::rgb) {
        above_storage_.resize(row_bytes_);
        row_storage_.resize(row_bytes_);
    }
    if (options_.filter == PngFilter::adaptive) candidates_.resize(row_bytes_ * 4);
}

const uint8_t* PngScanlineWriter::packed_row(uint32_t y, std::vector<uint8_t>& storage) const {
    const uint8_t* source = image_.rgba.data() + size_t{y} * image_.width * 4;
    if (options_.color == PngColor::rgba) return source;
    uint8_t* packed = storage.data();
    for (uint32_t x = 0; x < image_.width; ++x, source += 4, packed += 3) {
        packed[0] = source[0];
        packed[1] = source[1];
        packed[2] = source[2];
    }
    return storage.data();
}

void PngScanlineWriter::write(uint32_t first, uint32_t count, uint8_t* out) {
    const size_t n = row_bytes_;
    if (options_.filter == PngFilter::none) {
        for (uint32_t y = first; y < first + count; ++y, out += n + 1) {
            out[0] = kNone;
            std::memcpy(out + 1, packed_row(y, row_storage_), n);
        }
        return;
    }

    // The row above the slice's first row is the picture's own, so slices join seamlessly.
    std::vector<uint8_t> zero_row;
    const uint8_t* above = nullptr;
    if (first == 0) {
        zero_row.assign(n, 0);
        above = zero_row.data();
    } else {
        above = packed_row(first - 1, above_storage_);
    }
    for (uint32_t y = first; y < first + count; ++y, out += n + 1) {
        const uint8_t* row = packed_row(y, row_storage_);
        uint8_t* sub = candidates_.data();
        uint8_t* up = sub + n;
        uint8_t* average = up + n;
        uint8_t* paeth = average + n;
        const uint64_t weights[] = {
            weigh_unfiltered(row, n),
            filter_row<kSub>(row, above, n, pixel_bytes_, sub),
            filter_row<kUp>(row, above, n, pixel_bytes_, up),
            filter_row<kAverage>(row, above, n, pixel_bytes_, average),
            filter_row<kPaeth>(row, above, n, pixel_bytes_, paeth),
        };
        uint8_t best = kNone;
        for (uint8_t type = kSub; type <= kPaeth; ++type) {
            if (weights[type] < weights[best]) best = type;
        }
        out[0] = best;
        std::memcpy(out + 1, best == kNone ? row : candidates_.data() + (best - 1) * n, n);
        // For RGB the packed row moves to the "above" slot; for RGBA it is the picture's own.
        if (options_.color == PngColor::rgb) {
            std::swap(above_storage_, row_storage_);
            above = above_storage_.data();
        } else {
            above = row;
        }
    }
}

}  // namespace tarn::base
