#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.h"
#include "scrolling/fixed_bands.h"
#include "scrolling/overlap_search.h"
#include "scrolling/row_signatures.h"
#include "scrolling/scroll_config.h"
#include "scrolling/scroll_log.h"

namespace tarn::scrolling {

inline constexpr uint32_t kCompositeHeightLimit = 30000;

// The tall picture, how many frames stand in it, and where it ends: the row of the previous
// frame that its last row shows. Rows of that frame below it (a fixed footer, the frame's
// border) are not in the picture yet; they are added once, when the capture ends.
struct Composite {
    Frame image;
    uint32_t frames = 1;
    uint32_t last_frame_row = 0;
    // The previous frame's row signatures as the last analysis made them, so the next one need
    // not make them again when it reads the same rows and columns.
    struct Signatures {
        std::vector<ColumnSpan> columns;
        uint32_t first_row = 0;
        uint32_t end_row = 0;
        RowSignatures rows;
    };
    std::optional<Signatures> previous_signatures;
    // Columns at the right edge that stood still over moving content (a scroll bar, an overlay
    // indicator): left out of every comparison, and cut from the picture when it is finished.
    uint32_t still_strip = 0;
};

// The first frame, whole.
Composite start_composite(const Frame& first);

enum class StitchOutcome {
    rows_appended,
    no_unique_rows,
    no_reliable_overlap,
    // Several shifts fit the frames equally well (repeating content): no telling which.
    ambiguous_shift,
    // No memory for the taller picture: the composite stays as it was.
    out_of_memory,
    height_limit_passed
};

struct StitchStep {
    StitchOutcome outcome = StitchOutcome::no_reliable_overlap;
    // Rows the content moved, when an overlap was found.
    uint32_t shift = 0;
    // Rows between the fixed bands, when the frames could be compared.
    uint32_t scrolling_rows = 0;
    // The content stood still but something inside the view changed (a selection, a caret, a
    // clock); the current frame became the previous one.
    bool changed_in_place = false;
};

// What two frames of the same size say about each other: their fixed rows, how far the rows
// between moved, and the current frame's row signatures for the next analysis.
struct FrameAnalysis {
    FixedBands bands;
    // False when too few rows scroll to compare.
    bool comparable = false;
    OverlapSearch search;
    Composite::Signatures current_signatures;
};

// The previous frame's signatures are taken from `previous_signatures` when they were made for
// the same rows and columns.
FrameAnalysis analyse_frame_pair(const Frame& previous, const Frame& current,
                                 const std::optional<Composite::Signatures>& previous_signatures,
                                 std::optional<uint32_t> expected_shift, ScrollLog& log);

// Finds how far the current frame's content moved from the previous frame's, exactly, and
// appends the rows it shows for the first time. Rows fixed in both frames (a header, a footer)
// take no part; a fixed header stays where frame 0 put it. Without a reliable overlap nothing is
// appended and the previous frame stays; otherwise the current frame becomes the previous one.
// A change confined to part of the view, with the rest of it standing still, is no scroll: no
// unique rows, shift 0.
// `expected_shift`, the shift measured on earlier passes, settles repeated content that fits at
// several shifts; without it such content is ambiguous.
StitchStep stitch_scroll_frame(Composite& composite, Frame& previous, Frame current,
                               uint32_t frame_number, std::optional<uint32_t> expected_shift,
                               ScrollLog& log);

// Adds, once, the last frame's rows below the picture's end (the fixed footer or border), and
// cuts the still strip from the picture.
void finish_composite(Composite& composite, const Frame& last_frame);

// Unfiltered, fast-deflate RGBA PNG of the composite, with the final summary line.
// Failure: "Failed to encode PNG: {}".
Result<std::vector<uint8_t>> encode_scroll_png(const Composite& composite, ScrollLog& log);

}  // namespace tarn::scrolling
