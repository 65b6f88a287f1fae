#include "scrolling/stitching.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/format.h"
#include "base/png_codec.h"
#include "scrolling/fixed_bands.h"
#include "scrolling/overlap_search.h"
#include "scrolling/row_signatures.h"
#include "scrolling/scroll_debug_format.h"
#include "scrolling/scroll_fractions.h"
#include "scrolling/still_strip.h"

namespace tarn::scrolling {
namespace {

// Fewer scrolling rows than this leave nothing to match.
constexpr uint32_t kLeastScrollingRows = 16;

size_t row_bytes(const Frame& image) {
    return static_cast<size_t>(image.width) * 4;
}

// Appends the frame's rows [first_row, end_row) to the composite (same width). False, with the
// composite as it was, when there is no memory for the taller picture.
bool append_rows(Frame& composite, const Frame& frame, uint32_t first_row, uint32_t end_row) {
    const size_t stride = row_bytes(composite);
    try {
        composite.rgba.insert(composite.rgba.end(), frame.rgba.begin() + first_row * stride,
                              frame.rgba.begin() + end_row * stride);
    } catch (const std::bad_alloc&) {
        return false;
    }
    composite.height += end_row - first_row;
    return true;
}

// In place, so that it needs no memory: each row moves left over the one before's cut columns.
void cut_right_columns(Frame& image, uint32_t columns) {
    if (columns == 0 || columns >= image.width) return;
    const size_t kept = size_t{image.width - columns} * 4;
    const size_t stride = row_bytes(image);
    for (uint32_t y = 1; y < image.height; ++y) {
        std::memmove(image.rgba.data() + y * kept, image.rgba.data() + y * stride, kept);
    }
    image.width -= columns;
    image.rgba.resize(kept * image.height);
}

void drop_last_rows(Frame& composite, uint32_t rows) {
    composite.height -= rows;
    composite.rgba.resize(size_t{composite.height} * row_bytes(composite));
}

// Rows that are not one colour from end to end.
uint32_t textured_rows(const Frame& frame, uint32_t first_row, uint32_t end_row) {
    const size_t stride = row_bytes(frame);
    uint32_t textured = 0;
    for (uint32_t y = first_row; y < end_row; ++y) {
        const uint8_t* row = frame.rgba.data() + y * stride;
        for (size_t x = 4; x < stride; x += 4) {
            if (std::memcmp(row, row + x, 4) != 0) {
                ++textured;
                break;
            }
        }
    }
    return textured;
}

// A change in at most half the rows, beside textured rows that stood still, is a change in place
// rather than a scroll: scrolling would have moved those rows too. A fixed bar is textured and
// still as well, so the still rows on one side must be more than a bar: a quarter of the view.
constexpr uint32_t kInPlaceRowsDivisor = 2;
constexpr uint32_t kStillTexturedRowsDivisor = 4;

StitchStep changed_in_place(Frame& previous, Frame current, uint32_t frame_number, ScrollLog& log) {
    log.line(fmt::format("[capture/scrolling/frame {}] the view changed in place without scrolling",
                         frame_number));
    previous = std::move(current);
    StitchStep step{StitchOutcome::no_unique_rows, 0};
    step.changed_in_place = true;
    return step;
}

StitchStep no_reliable_overlap(uint32_t frame_number, ScrollLog& log) {
    log.line(fmt::format(
        "[capture/scrolling/frame {}] no reliable overlap: stopping with the rows stitched so far",
        frame_number));
    return {StitchOutcome::no_reliable_overlap, 0};
}

}  // namespace

FrameAnalysis analyse_frame_pair(const Frame& previous, const Frame& current,
                                 const std::optional<Composite::Signatures>& previous_signatures,
                                 std::optional<uint32_t> expected_shift, ScrollLog& log) {
    FrameAnalysis analysis;
    const uint32_t h = current.height;
    analysis.bands = detect_fixed_bands(previous, current);
    const uint32_t top = analysis.bands.top;
    const uint32_t end = h - analysis.bands.bottom;
    if (end - top < kLeastScrollingRows) return analysis;
    analysis.comparable = true;
    std::vector<ColumnSpan> columns = moving_columns(previous, current, top, end);
    log.debug_line(fmt::format("Fixed rows: {} at the top, {} at the bottom; {} column spans move",
                               top, analysis.bands.bottom, columns.size()));
    const bool remembered = previous_signatures && previous_signatures->columns == columns &&
                            previous_signatures->first_row == top &&
                            previous_signatures->end_row == end;
    RowSignatures made;
    if (!remembered) made = row_signatures(previous, columns, top, end);
    const RowSignatures& previous_rows = remembered ? previous_signatures->rows : made;
    RowSignatures current_rows = row_signatures(current, columns, top, end);
    analysis.search = find_overlap(previous_rows, current_rows, expected_shift, log);
    analysis.current_signatures = {std::move(columns), top, end, std::move(current_rows)};
    return analysis;
}

Composite start_composite(const Frame& first) {
    Composite composite;
    composite.image = first;
    composite.last_frame_row = first.height == 0 ? 0 : first.height - 1;
    return composite;
}

StitchStep stitch_scroll_frame(Composite& composite, Frame& previous, Frame current,
                               uint32_t frame_number, std::optional<uint32_t> expected_shift,
                               ScrollLog& log) {
    log.debug_line(fmt::format("Analyzing overlap for frame {}...", frame_number));
    if (current.width != previous.width || current.height != previous.height ||
        current.width != composite.image.width) {
        // Another size means another picture of the window; rows cannot be lined up with it.
        return no_reliable_overlap(frame_number, log);
    }
    if (same_pixels(previous, current)) {
        previous = std::move(current);
        return {StitchOutcome::no_unique_rows, 0};
    }

    // Compared without the strip known to stand still. A strip that has not shown before (an
    // overlay indicator that appears once the view scrolls, a thumb beside a still header) can
    // keep every shift from fitting: then the frames are compared once more without the columns
    // at the edge that changed where nothing else did.
    const uint32_t strip = composite.still_strip;
    Frame masked_previous = with_strip_blanked(previous, strip);
    Frame masked_current = with_strip_blanked(current, strip);
    FrameAnalysis analysis = analyse_frame_pair(masked_previous, masked_current,
                                                composite.previous_signatures, expected_shift, log);
    composite.previous_signatures.reset();
    if (analysis.comparable && !analysis.search.found && !analysis.search.ambiguous) {
        const uint32_t alone = strip_changed_alone(masked_previous, masked_current);
        if (alone > strip) {
            Frame wider_previous = with_strip_blanked(masked_previous, alone);
            Frame wider_current = with_strip_blanked(masked_current, alone);
            FrameAnalysis wider = analyse_frame_pair(wider_previous, wider_current, std::nullopt,
                                                     expected_shift, log);
            if (wider.comparable && (wider.search.found || wider.search.ambiguous)) {
                log.debug_line(fmt::format(
                    "Frame {}: compared without the {} columns at the right edge that changed "
                    "alone",
                    frame_number, alone));
                analysis = std::move(wider);
                masked_previous = std::move(wider_previous);
                masked_current = std::move(wider_current);
            }
        }
    }
    // Too few rows changed to have scrolled: something changed in place (a clock, a caret).
    if (!analysis.comparable)
        return changed_in_place(previous, std::move(current), frame_number, log);
    const FixedBands& bands = analysis.bands;
    const OverlapSearch& search = analysis.search;
    const uint32_t h = current.height;
    const uint32_t top = bands.top;
    const uint32_t end = h - bands.bottom;
    const auto& columns = analysis.current_signatures.columns;
    // Kept for the next frame only if the current frame becomes the previous one.
    Composite::Signatures current_signatures = std::move(analysis.current_signatures);
    log.debug_record(fmt::format(
        "frame={} fixed_top={} fixed_bottom={} column_spans={} best_overlap={} best_score={:.3f} "
        "candidates={}",
        frame_number, top, bands.bottom, columns.size(), search.found ? search.overlap : 0,
        search.best_score, format_debug_candidates(search.candidates)));
    // Before a step was measured, a change confined to part of the view, beside textured rows
    // that stood still, is no scroll even where a shift fits it: a selection moved from one item
    // to the next fits a shift of one item, the items differing only in their number. Scrolling
    // would have moved the still rows too. Later, a scroll taken for a change in place would
    // lose the rows it brought.
    const bool confined = (end - top) * kInPlaceRowsDivisor <= h;
    const uint32_t still_textured =
        std::max(textured_rows(masked_current, 0, top), textured_rows(masked_current, end, h));
    if (!expected_shift && confined && still_textured * kStillTexturedRowsDivisor >= h) {
        return changed_in_place(previous, std::move(current), frame_number, log);
    }
    if (search.ambiguous) {
        log.line(fmt::format(
            "[capture/scrolling/frame {}] the content repeats: stopping with the rows stitched so "
            "far",
            frame_number));
        return {StitchOutcome::ambiguous_shift, 0};
    }
    if (!search.found) return no_reliable_overlap(frame_number, log);

    const uint32_t rows = end - top;
    const uint32_t shift = rows - search.overlap;
    // Columns at the edge that did not follow the content stand still over it: from now on they
    // take no part, and the picture is cut without them.
    const uint32_t left_behind =
        shift == 0 ? 0 : strip_left_behind(previous, current, top, end, shift);
    if (left_behind > composite.still_strip) {
        composite.still_strip = left_behind;
        log.line(fmt::format(
            "[capture/scrolling/frame {}] the {} columns at the right edge stand still over the "
            "content: left out of the picture",
            frame_number, composite.still_strip));
        // Made over other columns than the next comparison uses.
        current_signatures.columns.clear();
    }
    if (shift == 0) {
        previous = std::move(current);
        composite.previous_signatures = std::move(current_signatures);
        return {StitchOutcome::no_unique_rows, 0, rows};
    }

    // Rows of the previous frame below its scrolling rows are a footer or will scroll up into
    // view again: the picture ends at the last scrolling row.
    Frame& image = composite.image;
    if (composite.last_frame_row + 1 > end) {
        drop_last_rows(image, composite.last_frame_row + 1 - end);
        composite.last_frame_row = end - 1;
    }
    // Where the picture's last row stands in the current frame. Above the scrolling rows, the
    // rows between were never seen.
    const int64_t first_new = int64_t{composite.last_frame_row} + 1 - shift;
    if (first_new < top) return no_reliable_overlap(frame_number, log);
    const uint32_t effective_step = first_new < end ? end - static_cast<uint32_t>(first_new) : 0;
    log.line(fmt::format(
        "[capture/scrolling/frame {}] fixed_top={}px fixed_bottom={}px overlap={}px ({:.1f}%) "
        "shift={}px effective_step={}px",
        frame_number, top, bands.bottom, search.overlap, percent_of(search.overlap, rows), shift,
        effective_step));

    if (effective_step == 0) {
        composite.last_frame_row = static_cast<uint32_t>(first_new - 1);
        previous = std::move(current);
        composite.previous_signatures = std::move(current_signatures);
        return {StitchOutcome::no_unique_rows, shift, rows};
    }
    log.debug_line(fmt::format("Frame {}: appending {} unique rows", frame_number, effective_step));
    if (!append_rows(image, current, static_cast<uint32_t>(first_new), end)) {
        log.line(fmt::format(
            "[capture/scrolling/frame {}] out of memory for a picture of {} rows: stopping with "
            "the rows stitched so far",
            frame_number, image.height + effective_step));
        return {StitchOutcome::out_of_memory, shift, rows};
    }
    composite.last_frame_row = end - 1;
    ++composite.frames;
    previous = std::move(current);
    composite.previous_signatures = std::move(current_signatures);
    if (image.height > kCompositeHeightLimit) {
        log.debug_line("Stopping: composite height exceeds 30000 pixels");
        return {StitchOutcome::height_limit_passed, shift, rows};
    }
    return {StitchOutcome::rows_appended, shift, rows};
}

void finish_composite(Composite& composite, const Frame& last_frame) {
    // Without memory for them the picture ends at the last scrolling row.
    if (last_frame.width == composite.image.width &&
        composite.last_frame_row + 1 < last_frame.height &&
        append_rows(composite.image, last_frame, composite.last_frame_row + 1, last_frame.height)) {
        composite.last_frame_row = last_frame.height - 1;
    }
    if (composite.still_strip != 0) {
        cut_right_columns(composite.image, composite.still_strip);
        composite.still_strip = 0;
    }
}

Result<std::vector<uint8_t>> encode_scroll_png(const Composite& composite, ScrollLog& log) {
    try {
        auto png = base::encode_png(base::view_of(composite.image),
                                    {base::PngFilter::none, base::PngColor::rgba});
        if (!png) return fail(fmt::format("Failed to encode PNG: {}", png.error()));
        log.line(fmt::format("[capture/scrolling] frames={} size={}x{} png_bytes={}",
                             composite.frames, composite.image.width, composite.image.height,
                             png->size()));
        return std::move(png).value();
    } catch (const std::bad_alloc&) {
        return fail("Failed to encode PNG: out of memory");
    }
}

}  // namespace tarn::scrolling
