#include "scrolling/stitching.h"

#include <algorithm>
#include <cstring>

#include "base/format.h"
#include "base/png_codec.h"
#include "scrolling/overlap_search.h"
#include "scrolling/pixel_measures.h"
#include "scrolling/scroll_debug_format.h"
#include "scrolling/scroll_fractions.h"

namespace tarn::scrolling {
namespace {

constexpr double kFixedRowSimilarity = 0.985;
constexpr uint32_t kFixedRowStep = 4;
constexpr uint32_t kFixedInsetMaxRows = 140;
constexpr uint32_t kFixedInsetSmallestLimit = 8;

size_t row_bytes(const Frame& image) {
    return static_cast<size_t>(image.width) * 4;
}

const uint8_t* row_at(const Frame& image, uint32_t y) {
    return image.rgba.data() + static_cast<size_t>(y) * row_bytes(image);
}

// Columns [x, x + width) and rows [0, height) of `source`, both cut at the source's own size.
Frame copy_band(const Frame& source, uint32_t x, uint32_t width, uint32_t height) {
    Frame band;
    const uint32_t first = std::min(x, source.width);
    band.width = static_cast<uint32_t>(
        std::min<uint64_t>(static_cast<uint64_t>(first) + width, source.width) - first);
    band.height = std::min(height, source.height);
    band.rgba.resize(row_bytes(band) * band.height);
    if (band.rgba.empty()) return band;
    for (uint32_t y = 0; y < band.height; ++y) {
        std::memcpy(band.rgba.data() + y * row_bytes(band), row_at(source, y) + size_t{first} * 4,
                    row_bytes(band));
    }
    return band;
}

// The first `width` columns of every row.
Frame left_columns(const Frame& image, uint32_t width) {
    return copy_band(image, 0, width, image.height);
}

// Narrows the composite to `width` for good, averages `seam_rows` of its last rows with the frame
// rows just above `first_row`, and appends the frame's rows [first_row, first_row + rows).
void append_frame_rows(Frame& composite, const Frame& frame, uint32_t width, uint32_t seam_rows,
                       uint32_t first_row, uint32_t rows) {
    if (width != composite.width) composite = left_columns(composite, width);
    const size_t stride = size_t{width} * 4;
    const uint32_t old_height = composite.height;
    for (uint32_t i = 0; i < seam_rows; ++i) {
        uint8_t* target = composite.rgba.data() + (old_height - seam_rows + i) * stride;
        const uint8_t* source = row_at(frame, first_row - seam_rows + i);
        for (size_t k = 0; k < stride; ++k) {
            target[k] = static_cast<uint8_t>((unsigned{target[k]} + unsigned{source[k]}) / 2);
        }
    }
    composite.rgba.resize(stride * (size_t{old_height} + rows));
    for (uint32_t i = 0; i < rows; ++i) {
        std::memcpy(composite.rgba.data() + (size_t{old_height} + i) * stride,
                    row_at(frame, first_row + i), stride);
    }
    composite.height = old_height + rows;
}

}  // namespace

uint32_t detect_fixed_top_inset(const Frame& previous, const Frame& current, uint32_t width,
                                uint32_t height) {
    const uint32_t limit0 = height == 0 ? 0 : std::min(height / 4, height - 1);
    if (limit0 < kFixedInsetSmallestLimit) return 0;
    const uint32_t limit = std::min(limit0, kFixedInsetMaxRows);
    uint32_t row = 0;
    while (row_similarity(previous, row, current, row, width) >= kFixedRowSimilarity) {
        row += kFixedRowStep;
        if (row >= limit) break;
    }
    return std::min(row, limit);
}

Frame crop_below_rows(const Frame& image, uint32_t rows) {
    if (image.height == 0) return Frame{image.width, 0, {}};
    const uint32_t first = std::min(rows, image.height - 1);
    const uint32_t left = rows >= image.height ? 0 : image.height - rows;
    const uint32_t kept = std::min(image.height - first, std::max(left, 1u));
    Frame cropped{image.width, kept, {}};
    const auto begin = image.rgba.begin() + static_cast<ptrdiff_t>(first * row_bytes(image));
    cropped.rgba.assign(begin, begin + static_cast<ptrdiff_t>(kept * row_bytes(image)));
    return cropped;
}

StitchOutcome stitch_scroll_frame(Composite& composite, Frame& previous, Frame current,
                                  uint32_t frame_number, const ScrollCaptureConfig& config,
                                  ScrollLog& log) {
    const uint32_t w = current.width;
    const uint32_t h = current.height;
    // A frame without pixels has no rows to add and must not narrow the composite to nothing.
    if (w == 0 || h == 0) return StitchOutcome::no_unique_rows;

    log.debug_line(fmt::format("Analyzing overlap for frame {}...", frame_number));

    // An unset hook means the plain behaviour: no header, the full width, no safety rows.
    const uint32_t hooked_static_rows =
        config.detect_static_top_rows ? config.detect_static_top_rows(previous, current, w, h) : 0;
    const uint32_t static_top_rows = std::min(hooked_static_rows, h - 1);
    Frame trimmed_current;
    const Frame* analysed = &current;
    if (static_top_rows != 0) {
        log.debug_line(
            fmt::format("Detected {} static top rows before overlap analysis", static_top_rows));
        trimmed_current = crop_below_rows(current, static_top_rows);
        analysed = &trimmed_current;
    }
    const uint32_t analysis_height = analysed->height;

    const ContentBand band = config.content_band ? config.content_band(previous, *analysed, w)
                                                 : full_width_content_band(previous, *analysed, w);
    const uint32_t analysis_x = std::min(band.x, w - 1);
    const uint32_t analysis_width = std::max(std::min(w - analysis_x, band.width), 1u);
    Frame previous_copy;
    Frame current_copy;
    const Frame* previous_band = &previous;
    const Frame* current_band = analysed;
    if (analysis_x != 0 || analysis_width != w) {
        previous_copy = copy_band(previous, analysis_x, analysis_width, analysis_height);
        current_copy = copy_band(*analysed, analysis_x, analysis_width, analysis_height);
        previous_band = &previous_copy;
        current_band = &current_copy;
    }
    log.debug_line(fmt::format("Using analysis content band x={} width={} (of {})", analysis_x,
                               analysis_width, w));
    log.debug_image(fmt::format("scroll_analysis_prev_{:02}", frame_number), *previous_band);
    log.debug_image(fmt::format("scroll_analysis_curr_{:02}", frame_number), *current_band);

    // Reported in the debug log only; the decision uses the search below the fixed inset.
    const OverlapSearch first_search =
        find_overlap(config, *previous_band, *current_band, analysis_width, analysis_height, log);
    log.debug_record(fmt::format(
        "frame={} static_top_rows={} analysis_x={} analysis_width={} analysis_height={} "
        "best_overlap={} best_score={:.3f} candidates={}",
        frame_number, static_top_rows, analysis_x, analysis_width, analysis_height,
        first_search.overlap, first_search.best_score,
        format_debug_candidates(first_search.candidates)));

    const uint32_t fixed_top_inset =
        detect_fixed_top_inset(*previous_band, *current_band, analysis_width, analysis_height);
    Frame previous_below;
    Frame current_below;
    const Frame* previous_search = previous_band;
    const Frame* current_search = current_band;
    if (fixed_top_inset != 0) {
        previous_below = crop_below_rows(*previous_band, fixed_top_inset);
        current_below = crop_below_rows(*current_band, fixed_top_inset);
        previous_search = &previous_below;
        current_search = &current_below;
    }
    const uint32_t search_width = current_search->width;
    const uint32_t search_height = current_search->height;
    const OverlapSearch deciding =
        find_overlap(config, *previous_search, *current_search, search_width, search_height, log);
    log.debug_record(fmt::format(
        "frame={} static_top_rows={} fixed_top_inset={} analysis_x={} analysis_width={} "
        "analysis_height={} best_overlap={} best_score={:.3f} candidates={}",
        frame_number, static_top_rows, fixed_top_inset, analysis_x, analysis_width, analysis_height,
        deciding.overlap, deciding.best_score, format_debug_candidates(deciding.candidates)));

    const bool fallback = deciding.overlap == 0;
    uint32_t overlap = 0;
    if (fallback) {
        overlap = truncated_fraction(search_height, config.fallback_overlap_fraction);
        log.line(fmt::format("Fallback overlap ({:.0f}%): {} pixels",
                             config.fallback_overlap_fraction * 100.0f, overlap));
    } else {
        const uint32_t safety = config.overlap_safety_rows
                                    ? config.overlap_safety_rows(deciding.overlap, search_height)
                                    : 0;
        overlap = static_cast<uint32_t>(
            std::min<uint64_t>(static_cast<uint64_t>(deciding.overlap) + safety, search_height));
        log.line(
            fmt::format("Detected overlap: {} pixels, using {} pixels (+{}px safety) = {:.1f}%",
                        deciding.overlap, overlap, safety, percent_of(overlap, search_height)));
    }
    const auto frame_overlap = static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t{static_top_rows} + fixed_top_inset + overlap, h));
    const uint32_t effective_step = h - frame_overlap;
    log.line(fmt::format(
        "[capture/scrolling/frame {}] static_top_rows={} fixed_top_inset={}px overlap={}px "
        "({:.1f}%) effective_step={}px fallback={}",
        frame_number, static_top_rows, fixed_top_inset, overlap, percent_of(overlap, search_height),
        effective_step, fallback));

    Frame& image = composite.image;
    const uint32_t width = std::min(w, image.width);
    if (overlap == 0) {
        log.debug_line("Warning: overlap is still 0 after fallback, appending full frame");
        append_frame_rows(image, current, width, 0, 0, h);
    } else if (effective_step == 0) {
        previous = std::move(current);
        return StitchOutcome::no_unique_rows;
    } else {
        log.debug_line(
            fmt::format("Frame {}: appending {} unique rows", frame_number, effective_step));
        const uint32_t seam_rows = std::min({overlap, config.seam_blend_rows, image.height, h});
        append_frame_rows(image, current, width, seam_rows, frame_overlap, effective_step);
    }

    ++composite.frames;
    previous = std::move(current);
    if (image.height > kCompositeHeightLimit) {
        log.debug_line("Stopping: composite height exceeds 30000 pixels");
        return StitchOutcome::height_limit_passed;
    }
    return StitchOutcome::rows_appended;
}

Result<ScrollCaptureResult> encode_scroll_png(const Composite& composite, ScrollLog& log) {
    auto png = base::encode_png(base::view_of(composite.image),
                                {base::PngFilter::none, base::PngColor::rgba});
    if (!png) return fail(fmt::format("Failed to encode PNG: {}", png.error()));
    ScrollCaptureResult result;
    result.png = std::move(png).value();
    result.width = composite.image.width;
    result.height = composite.image.height;
    result.frames = composite.frames;
    log.line(fmt::format("[capture/scrolling] frames={} size={}x{} png_bytes={}", result.frames,
                         result.width, result.height, result.png.size()));
    return result;
}

}  // namespace tarn::scrolling
