#include "scrolling/overlap_search.h"

#include <algorithm>
#include <cmath>

#include "base/format.h"
#include "scrolling/pixel_measures.h"
#include "scrolling/scroll_fractions.h"

namespace tarn::scrolling {
namespace {

constexpr uint32_t kCoarseStep = 10;
constexpr uint32_t kRefineHalfWidth = 10;
constexpr double kRefineThreshold = 0.6;
constexpr double kWeakThreshold = 0.78;
constexpr double kReliableThreshold = 0.75;
constexpr uint32_t kRowsPerBand = 4;
constexpr uint32_t kTextureColumnDivisor = 180;
constexpr double kTextureCap = 500.0;
constexpr size_t kCandidatesPrinted = 5;

double row_texture(const Frame& image, uint32_t row, uint32_t width, uint32_t column_step) {
    if (image.width == 0 || image.height == 0) return 0.0;
    const uint32_t y = std::min(row, image.height - 1);
    double sum = 0.0;
    uint32_t count = 0;
    for (uint64_t x = 0; x < width; x += column_step) {
        const uint32_t column = std::min(static_cast<uint32_t>(x), image.width - 1);
        sum += static_cast<double>(pixel_gradient(image, column, y));
        ++count;
    }
    return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

// The running-best rule of a scan: clearly better, or as good and a larger overlap.
bool becomes_best(double score, uint32_t overlap, const OverlapRangeScan& best, double tolerance) {
    return score > best.best_score + tolerance ||
           (std::abs(best.best_score - score) <= tolerance && overlap > best.best_overlap);
}

}  // namespace

double overlap_score(const Frame& previous, const Frame& current, uint32_t width, uint32_t height,
                     uint32_t overlap, double min_texture, uint32_t max_bands) {
    if (overlap == 0 || overlap > height) return 0.0;
    const uint32_t bands = std::min(overlap / kRowsPerBand, max_bands);
    if (bands == 0) return 0.0;
    const uint32_t band_step = overlap / bands;
    const uint32_t previous_start = height - overlap;
    const uint32_t column_step = std::max(width / kTextureColumnDivisor, 1u);

    double weighted = 0.0;
    double weight = 0.0;
    uint32_t counted = 0;
    for (uint32_t j = 0; j < bands; ++j) {
        const uint32_t current_row = j * band_step;
        const uint32_t previous_row = previous_start + j * band_step;
        const double texture =
            std::min(0.5 * (row_texture(previous, previous_row, width, column_step) +
                            row_texture(current, current_row, width, column_step)),
                     kTextureCap);
        // Rows without contrast say nothing about where the content went.
        if (texture < min_texture) continue;
        const double similarity =
            row_similarity(previous, previous_row, current, current_row, width);
        weighted += similarity * texture;
        weight += texture;
        ++counted;
    }
    if (counted == 0 || weight == 0.0) return 0.0;
    return weighted / weight;
}

OverlapRangeScan scan_overlap_range(const ScrollCaptureConfig& config, const Frame& previous,
                                    const Frame& current, uint32_t width, uint32_t height,
                                    uint32_t low, uint32_t high, ScrollLog& log) {
    OverlapRangeScan scan;
    for (uint64_t t = low; t <= high; t += kCoarseStep) {
        const uint32_t overlap = static_cast<uint32_t>(t);
        const double score = overlap_score(previous, current, width, height, overlap,
                                           config.min_texture, config.max_bands);
        scan.candidates.push_back({overlap, score});
        if (becomes_best(score, overlap, scan, config.tie_tolerance)) {
            scan.best_score = score;
            scan.best_overlap = overlap;
        }
    }

    if (scan.best_overlap != 0 && scan.best_score > kRefineThreshold) {
        const uint32_t first =
            scan.best_overlap >= kRefineHalfWidth ? scan.best_overlap - kRefineHalfWidth : 0;
        const uint32_t last = static_cast<uint32_t>(
            std::min<uint64_t>(static_cast<uint64_t>(scan.best_overlap) + kRefineHalfWidth, high));
        log.debug_line(fmt::format("Refining search from {}px to {}px...", first, last));
        for (uint64_t i = first; i <= last; ++i) {
            const uint32_t overlap = static_cast<uint32_t>(i);
            const double score = overlap_score(previous, current, width, height, overlap,
                                               config.min_texture, config.max_bands);
            if (becomes_best(score, overlap, scan, config.tie_tolerance)) {
                scan.best_score = score;
                scan.best_overlap = overlap;
                log.debug_line(
                    fmt::format("  Refined overlap: {}px with score {:.3f}", overlap, score));
            }
        }
    }
    return scan;
}

OverlapSearch find_overlap(const ScrollCaptureConfig& config, const Frame& previous,
                           const Frame& current, uint32_t width, uint32_t height, ScrollLog& log) {
    const uint32_t low1 = truncated_fraction(height, 0.15f);
    const uint32_t high1 = truncated_fraction(height, 0.5f);
    log.debug_line(
        fmt::format("Searching for primary overlap between {}px and {}px...", low1, high1));
    OverlapRangeScan primary =
        scan_overlap_range(config, previous, current, width, height, low1, high1, log);

    uint32_t overlap = primary.best_overlap;
    double best = primary.best_score;
    std::vector<OverlapCandidate> candidates = std::move(primary.candidates);

    if (best < kWeakThreshold) {
        const uint32_t low2 = high1 + 1;
        const uint32_t high2 = std::max(truncated_fraction(height, 0.92f), low2);
        log.debug_line(fmt::format(
            "Primary search was weak ({:.3f}); trying high-overlap range {}px to {}px...", best,
            low2, high2));
        OverlapRangeScan high_scan =
            scan_overlap_range(config, previous, current, width, height, low2, high2, log);
        candidates.insert(candidates.end(), high_scan.candidates.begin(),
                          high_scan.candidates.end());
        // Only a strictly better score moves the answer into the high range.
        if (high_scan.best_score > best) {
            best = high_scan.best_score;
            overlap = high_scan.best_overlap;
        }
    }

    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const OverlapCandidate& a, const OverlapCandidate& b) { return a.score > b.score; });

    log.debug_line("  Top overlap candidates:");
    for (size_t i = 0; i < std::min(candidates.size(), kCandidatesPrinted); ++i) {
        log.debug_line(fmt::format("    {}. {}px ({:.1f}%) - score: {:.3f}", i + 1,
                                   candidates[i].overlap, percent_of(candidates[i].overlap, height),
                                   candidates[i].score));
    }

    const bool reliable = best > kReliableThreshold;
    if (reliable) {
        log.line(fmt::format("✓ Found reliable overlap: {}px ({:.1f}%) with {:.1f}% confidence",
                             overlap, percent_of(overlap, height), best * 100.0));
    } else {
        log.line(fmt::format("✗ No reliable overlap found (best: {}px with {:.1f}% confidence)",
                             overlap, best * 100.0));
    }

    OverlapSearch search;
    search.candidates = std::move(candidates);
    search.best_score = best;
    search.overlap = reliable ? overlap : 0;
    return search;
}

}  // namespace tarn::scrolling
