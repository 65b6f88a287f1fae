/*
 * Picks one candidate out of those detected at a point. Equal rectangles are first reduced to one
 * by tie priority, then the survivors are sorted by score, where lower is better, and a tiny
 * winner may give way to a larger candidate around it. Scores are built from the size on a
 * logarithmic scale plus fixed amounts for kind, source and share of the screen. Kinds and labels
 * are lower-cased before they are compared, so the sets and needles here must be lower case.
 */
#include "element_detection/candidate_scoring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "base/utf8.h"
#include "element_detection/ascii_text.h"

namespace tarn::element_detection {
namespace {

constexpr double kReferenceShare = 0.035;
constexpr double kNearFullShare = 0.75;
constexpr int32_t kEnclosingSlack = 2;

// "group" is also in kContainerKinds. It takes both score changes, +60000 and -12000, and is the
// one window-like kind that can replace a tiny winner.
constexpr std::array<std::string_view, 4> kWindowLikeKinds = {"window", "pane", "group", "custom"};
constexpr std::array<std::string_view, 10> kSmallControlKinds = {
    "button",      "toolbar",     "tabitem",   "menuitem", "checkbox",
    "radiobutton", "splitbutton", "hyperlink", "text",     "image"};
constexpr std::array<std::string_view, 8> kContainerKinds = {
    "document", "tree", "treeitem", "list", "listitem", "table", "tab", "group"};
constexpr std::array<std::string_view, 2> kLegacyWebHostNeedles = {"chrome legacy window",
                                                                   "renderwidgethosthwnd"};

template <size_t N>
bool in_set(const std::array<std::string_view, N>& set, const std::string& kind) {
    return std::find(set.begin(), set.end(), kind) != set.end();
}

double area_of(const SelectorCandidate& c) {
    return static_cast<double>(c.w) * static_cast<double>(c.h);
}

// One short side is enough: 200x20 is tiny by its height, and 60x60 by its area of 3600.
bool is_tiny(const SelectorCandidate& c) {
    return c.w < 56 || c.h < 24 || area_of(c) < 4000;
}

// Each edge may fall short by kEnclosingSlack pixels: an outer box starting at x = 102 still
// encloses an inner one starting at x = 100, but one starting at 103 does not.
bool encloses(const SelectorCandidate& outer, const SelectorCandidate& inner) {
    const int64_t inner_right = int64_t{inner.x} + inner.w;
    const int64_t inner_bottom = int64_t{inner.y} + inner.h;
    return int64_t{outer.x} <= int64_t{inner.x} + kEnclosingSlack &&
           int64_t{outer.y} <= int64_t{inner.y} + kEnclosingSlack &&
           int64_t{outer.x} + outer.w >= inner_right - kEnclosingSlack &&
           int64_t{outer.y} + outer.h >= inner_bottom - kEnclosingSlack;
}

}  // namespace

WebHostNeedle WebHostNeedle::standard() {
    return WebHostNeedle("webkitwebview");
}

Result<WebHostNeedle> WebHostNeedle::from_class_name(const std::string& class_name) {
    // Trimmed before the emptiness check, so a name of nothing but spaces fails too.
    std::string text = ascii_lower(base::trim_unicode_whitespace(class_name));
    if (text.empty()) return fail("The web-host class name must not be empty");
    return WebHostNeedle(std::move(text));
}

double virtual_screen_area(int32_t width, int32_t height) {
    return static_cast<double>(std::max(width, 1)) * static_cast<double>(std::max(height, 1));
}

double element_candidate_score(const SelectorCandidate& candidate, double screen_area) {
    const std::string kind = ascii_lower(candidate.kind);
    const double area = area_of(candidate);
    const double ratio = area / screen_area;
    // The distance from the reference size, equal for areas too large and too small by the same
    // factor. On a 1920x1080 screen the reference is 72576 pixels; twice or half that area costs
    // about 6931, ten times about 23026. The floors of 1 keep the logarithm finite for an empty
    // rectangle.
    double score =
        std::abs(std::log(std::max(area, 1.0) / std::max(screen_area * kReferenceShare, 1.0))) *
        10000.0;
    if (ratio >= kNearFullShare) score += 200000;
    if (in_set(kWindowLikeKinds, kind)) score += 60000;
    if (is_tiny(candidate)) {
        if (in_set(kSmallControlKinds, kind)) score += 35000;
        score += 8000;
    }
    if (in_set(kContainerKinds, kind)) score -= 12000;
    if (ratio >= 0.01 && ratio <= 0.35) score -= 6000;
    // Comes on top of the container bonus, so these three kinds gain 20000 in all.
    if (kind == "tree" || kind == "list" || kind == "document") score -= 8000;
    if (candidate.source == CandidateSource::Element) score -= 5000;
    return score;
}

int32_t candidate_tie_priority(const SelectorCandidate& candidate, const WebHostNeedle& needle) {
    const std::string label = ascii_lower(candidate.label);
    const std::string kind = ascii_lower(candidate.kind);
    // A top-level window of kind "window" with a descriptive label reaches -100 - 100 - 20 - 10 =
    // -230, an ordinary element -30, and an element whose label names one web host -20 + 150 =
    // 130.
    int32_t priority = 0;
    if (candidate.source == CandidateSource::Window) priority = -100;
    if (kind == "window") priority -= 100;
    if (label.rfind("window  ", 0) != 0) priority -= 20;
    const bool legacy_host = contains_text(label, kLegacyWebHostNeedles[0]) ||
                             contains_text(label, kLegacyWebHostNeedles[1]);
    const bool framework_host = contains_text(label, needle.text());
    if (!legacy_host && !framework_host) priority -= 10;
    if (legacy_host) priority += 150;
    if (framework_host) priority += 150;
    return priority;
}

std::optional<SelectorCandidate> best_candidate(std::vector<SelectorCandidate> candidates,
                                                int32_t virtual_width, int32_t virtual_height,
                                                const WebHostNeedle& needle) {
    std::vector<SelectorCandidate> merged;
    for (auto& candidate : candidates) {
        auto same = std::find_if(merged.begin(), merged.end(), [&](const SelectorCandidate& c) {
            return c.same_rect(candidate);
        });
        // A later candidate replaces an equal rectangle in place, and only with a strictly lower
        // priority, so the order of first appearance is kept for the stable sort.
        if (same == merged.end()) {
            merged.push_back(std::move(candidate));
        } else if (candidate_tie_priority(candidate, needle) <
                   candidate_tie_priority(*same, needle)) {
            *same = std::move(candidate);
        }
    }
    if (merged.empty()) return std::nullopt;

    const double screen_area = virtual_screen_area(virtual_width, virtual_height);
    std::vector<std::pair<double, SelectorCandidate>> scored;
    scored.reserve(merged.size());
    for (auto& candidate : merged) {
        const double score = element_candidate_score(candidate, screen_area);
        scored.emplace_back(score, std::move(candidate));
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    const SelectorCandidate& winner = scored.front().second;
    const double winner_area = area_of(winner);
    if (!is_tiny(winner) || winner_area / screen_area >= kNearFullShare) return winner;
    // The first fitting candidate in score order is taken, not the smallest one around the winner.
    for (const auto& [score, c] : scored) {
        (void)score;
        const std::string kind = ascii_lower(c.kind);
        const double area = area_of(c);
        if (c.same_rect(winner) || !encloses(c, winner)) continue;
        if (area / screen_area >= kNearFullShare) continue;
        const bool container = in_set(kContainerKinds, kind);
        // Window-like kinds pass only as containers; other kinds outside the container set need
        // three times the winner's area. For a 40x20 winner of 800 pixels that is 2400, and
        // nothing above 64000 is taken.
        if (in_set(kWindowLikeKinds, kind)) {
            if (!container) continue;
        } else if (!container && area < 3 * winner_area) {
            continue;
        }
        if (area > 80 * winner_area) continue;
        return c;
    }
    return winner;
}

std::optional<SelectorCandidate> best_element_at_point(const DetectElements& detect, int32_t x,
                                                       int32_t y, int32_t virtual_width,
                                                       int32_t virtual_height,
                                                       const WebHostNeedle& needle) {
    auto detected = detect(x, y);
    if (!detected) return std::nullopt;
    return best_candidate(collect_selector_candidates(std::move(*detected)), virtual_width,
                          virtual_height, needle);
}

}  // namespace tarn::element_detection
