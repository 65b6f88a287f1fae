#include "scrolling/overlap_search.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/format.h"
#include "scrolling/scroll_fractions.h"

namespace tarn::scrolling {
namespace {

// At the true shift, cells may differ only where something changes in place (an animated
// element): in a few columns of cells, and in a minority of the compared cells.
constexpr uint32_t kMostDifferingCellColumns = 3;
constexpr double kMostDifferingShare = 0.25;
// A short overlap must agree exactly: a line or two of text that differ in one digit ("48"
// against "49") leave only a couple of differing cells, which would pass as an animated element.
// So the overlap's first this many rows allow no differing cell, and the share counts only the
// rows beyond them.
constexpr uint32_t kExactOverlapRows = 48;
// Fewest textured cells that must agree before an overlap counts: two rows of text.
constexpr uint64_t kLeastAgreeingCells = 24;
// Fewest rows an overlap has; a shorter one is too little to go by.
constexpr uint32_t kLeastOverlapRows = 12;
constexpr size_t kCandidatesKept = 8;
constexpr size_t kCandidatesPrinted = 5;

struct Fit {
    uint32_t shift = 0;
    uint64_t agreeing = 0;
    uint64_t differing = 0;
    double score() const {
        if (differing == 0) return 1.0;
        return static_cast<double>(agreeing) / static_cast<double>(agreeing + differing);
    }
};

enum class ShiftAgreement {
    none,
    // Every cell agrees, but too few of them have texture to count on their own: lines that
    // differ only in a number leave a few narrow, flat cells. Such a shift counts when no other
    // shift agrees as well.
    exact_alone,
    fits,
};

uint64_t most_differing_cells(uint32_t overlap, uint32_t cells) {
    if (overlap <= kExactOverlapRows) return 0;
    return static_cast<uint64_t>(kMostDifferingShare *
                                 static_cast<double>(overlap - kExactOverlapRows) * cells);
}

// Compares current row r with previous row r + shift over the whole overlap; gives up as soon as
// the differing cells spread over too many columns or too large a share.
ShiftAgreement try_shift(const RowSignatures& previous, const RowSignatures& current,
                         uint32_t shift, Fit& fit) {
    const uint32_t overlap = current.rows - shift;
    const uint32_t cells = current.cells_per_row;
    const uint64_t most_differing = most_differing_cells(overlap, cells);
    uint32_t differing_columns = 0;
    fit = Fit{shift, 0, 0};
    for (uint32_t r = 0; r < overlap; ++r) {
        const uint32_t p = r + shift;
        if (previous.row_hash[p] == current.row_hash[r]) {
            fit.agreeing += current.row_textured_cells[r];
            continue;
        }
        const uint64_t* a = previous.cells(p);
        const uint64_t* b = current.cells(r);
        const uint8_t* flat_b = current.flats(r);
        for (uint32_t c = 0; c < cells; ++c) {
            if (a[c] == b[c]) {
                fit.agreeing += flat_b[c] ? 0 : 1;
                continue;
            }
            ++fit.differing;
            differing_columns |= 1u << c;
            if (fit.differing > most_differing ||
                std::popcount(differing_columns) > static_cast<int>(kMostDifferingCellColumns)) {
                return ShiftAgreement::none;
            }
        }
    }
    if (fit.agreeing >= kLeastAgreeingCells && fit.score() >= 1.0 - kMostDifferingShare) {
        return ShiftAgreement::fits;
    }
    return fit.differing == 0 ? ShiftAgreement::exact_alone : ShiftAgreement::none;
}

}  // namespace

OverlapSearch find_overlap(const RowSignatures& previous, const RowSignatures& current,
                           std::optional<uint32_t> expected_shift, ScrollLog& log) {
    OverlapSearch search;
    const uint32_t rows = current.rows;
    if (rows == 0 || previous.rows != rows || previous.cells_per_row != current.cells_per_row) {
        log.line("✗ No reliable overlap found (the frames cannot be compared)");
        return search;
    }
    const uint32_t least_overlap = std::min(kLeastOverlapRows, rows);
    log.debug_line(fmt::format("Searching for the overlap at every shift from 0 to {}px...",
                               rows - least_overlap));

    std::vector<Fit> fits;
    std::vector<Fit> exact_alone;
    for (uint32_t shift = 0; shift + least_overlap <= rows; ++shift) {
        Fit fit;
        switch (try_shift(previous, current, shift, fit)) {
            case ShiftAgreement::fits:
                fits.push_back(fit);
                break;
            case ShiftAgreement::exact_alone:
                exact_alone.push_back(fit);
                break;
            case ShiftAgreement::none:
                break;
        }
    }
    // Without texture to go by, the rows agreeing exactly at one shift and at no other are the
    // evidence; several such shifts say nothing.
    if (fits.empty() && exact_alone.size() == 1) fits = exact_alone;
    for (const Fit& fit : fits) search.candidates.push_back({rows - fit.shift, fit.score()});
    std::stable_sort(
        search.candidates.begin(), search.candidates.end(),
        [](const OverlapCandidate& a, const OverlapCandidate& b) { return a.score > b.score; });

    log.debug_line("  Top overlap candidates:");
    for (size_t i = 0; i < std::min(search.candidates.size(), kCandidatesPrinted); ++i) {
        log.debug_line(fmt::format(
            "    {}. {}px ({:.1f}%) - score: {:.3f}", i + 1, search.candidates[i].overlap,
            percent_of(search.candidates[i].overlap, rows), search.candidates[i].score));
    }
    if (search.candidates.size() > kCandidatesKept) search.candidates.resize(kCandidatesKept);

    if (fits.empty()) {
        log.line("✗ No reliable overlap found (no shift makes the rows agree)");
        return search;
    }
    // The best fits, then among them the one the measured step predicts.
    double best = 0.0;
    for (const Fit& fit : fits) best = std::max(best, fit.score());
    search.best_score = best;
    std::vector<const Fit*> best_fits;
    for (const Fit& fit : fits) {
        if (fit.score() >= best) best_fits.push_back(&fit);
    }
    if (!expected_shift) {
        if (best_fits.size() > 1) {
            search.ambiguous = true;
            log.line(fmt::format(
                "✗ No reliable overlap found (the content repeats: shifts of {}px and {}px fit "
                "alike)",
                best_fits[0]->shift, best_fits[1]->shift));
            return search;
        }
    }
    const Fit* chosen = nullptr;
    bool tied = false;
    const auto distance = [&](const Fit& fit) {
        return std::llabs(static_cast<long long>(fit.shift) -
                          static_cast<long long>(expected_shift.value_or(0)));
    };
    for (const Fit* fit : best_fits) {
        if (chosen == nullptr || distance(*fit) < distance(*chosen)) {
            chosen = fit;
            tied = false;
        } else if (distance(*fit) == distance(*chosen)) {
            tied = true;
        }
    }
    if (tied) {
        search.ambiguous = true;
        log.line(fmt::format(
            "✗ No reliable overlap found (shifts {}px either side of the expected {}px fit alike)",
            distance(*chosen), *expected_shift));
        return search;
    }
    search.overlap = rows - chosen->shift;
    search.found = true;
    log.line(fmt::format("✓ Found reliable overlap: {}px ({:.1f}%) with {:.1f}% confidence",
                         search.overlap, percent_of(search.overlap, rows), best * 100.0));
    return search;
}

}  // namespace tarn::scrolling
