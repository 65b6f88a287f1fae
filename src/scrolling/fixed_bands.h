#pragma once

#include <cstdint>

#include "scrolling/scroll_config.h"

namespace tarn::scrolling {

// Rows that stood still between two frames: a header fixed at the top of the viewport, and a
// footer or the frame's border fixed at the bottom. Only the rows between them scroll.
struct FixedBands {
    uint32_t top = 0;
    uint32_t bottom = 0;

    friend bool operator==(const FixedBands&, const FixedBands&) = default;
};

// The runs of rows, from the top and from the bottom, that are the same in both frames but for
// at most one box each where something changed in place: a small one (a clock, a badge, a
// spinner), or rows found nowhere else in either frame (a status line whose text was replaced);
// and, right beside the rows that moved, a few rows drawn over the content's edge (a translucent
// shadow, a status line whose text was replaced), which stand nowhere in the other frame.
// Rows that moved are never part of a band, however narrow their change (lines that differ only
// in a number). Frames of different sizes have none. Equal frames, or frames that differ only in
// such a box, are all fixed.
FixedBands detect_fixed_bands(const Frame& previous, const Frame& current);

}  // namespace tarn::scrolling
