#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "scrolling/row_signatures.h"
#include "scrolling/scroll_log.h"

namespace tarn::scrolling {

struct OverlapCandidate {
    uint32_t overlap = 0;
    double score = 0.0;

    friend bool operator==(const OverlapCandidate&, const OverlapCandidate&) = default;
};

struct OverlapSearch {
    // Every overlap whose rows agree well enough, by descending score (stable: larger overlap
    // first among equals).
    std::vector<OverlapCandidate> candidates;
    double best_score = 0.0;
    // Rows at the bottom of the previous rows that stand again at the top of the current ones;
    // all of them when the content did not move. Meaningful only when `found`.
    uint32_t overlap = 0;
    bool found = false;
    // More than one shift fits equally well and nothing tells which one it was.
    bool ambiguous = false;
};

// How far the content moved between two frames' scrolling rows (both `rows` high), tried at
// every shift from 0 to the rows less the least overlap. A shift fits when its overlapping rows
// are the same cell for cell, a small share of cells aside (an animated element), none on a
// short overlap of a few lines, whose lines could differ in a digit alone; it needs
// enough textured cells that agree to count, or, with too little texture (lines that differ
// only in a number), to be the one shift at which every cell agrees. When several shifts fit
// equally well (repeated content) the one nearest `expected_shift` wins, a shift measured on
// earlier passes; two equally near, or several without a measured shift, are no answer and marked
// ambiguous.
OverlapSearch find_overlap(const RowSignatures& previous, const RowSignatures& current,
                           std::optional<uint32_t> expected_shift, ScrollLog& log);

}  // namespace tarn::scrolling
