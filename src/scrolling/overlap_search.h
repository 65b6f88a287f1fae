#pragma once

#include <cstdint>
#include <vector>

#include "scrolling/scroll_config.h"
#include "scrolling/scroll_log.h"

namespace tarn::scrolling {

struct OverlapCandidate {
    uint32_t overlap = 0;
    double score = 0.0;

    friend bool operator==(const OverlapCandidate&, const OverlapCandidate&) = default;
};

struct OverlapSearch {
    // Coarse candidates of the primary (and high) range, by descending score, stable.
    std::vector<OverlapCandidate> candidates;
    double best_score = 0.0;
    // 0 when no reliable overlap was found.
    uint32_t overlap = 0;
};

struct OverlapRangeScan {
    double best_score = 0.0;
    uint32_t best_overlap = 0;
    std::vector<OverlapCandidate> candidates;  // in scan order
};

// How many bottom rows of `previous` reappear as the top rows of `current` (both w x d).
OverlapSearch find_overlap(const ScrollCaptureConfig& config, const Frame& previous,
                           const Frame& current, uint32_t width, uint32_t height, ScrollLog& log);

OverlapRangeScan scan_overlap_range(const ScrollCaptureConfig& config, const Frame& previous,
                                    const Frame& current, uint32_t width, uint32_t height,
                                    uint32_t low, uint32_t high, ScrollLog& log);

// The score of overlap `overlap`, 0 to 1.
double overlap_score(const Frame& previous, const Frame& current, uint32_t width, uint32_t height,
                     uint32_t overlap, double min_texture, uint32_t max_bands);

}  // namespace tarn::scrolling
