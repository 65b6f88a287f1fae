/*
 * Converts detected elements into the records the selector offers and drops those that match a
 * table of shell surfaces. Conversion comes first, because the filter reads the finished record:
 * its label, kind and source. Labels are lowered before the search, so table entries must be in
 * lower case to match.
 */
#include "element_detection/selector_candidate.h"

#include <array>
#include <string_view>

#include "base/format.h"
#include "base/utf8.h"
#include "element_detection/ascii_text.h"

namespace tarn::element_detection {
namespace {

// Searched for anywhere in the label, for windows and elements alike, so the size appended to a
// label does not matter: "Taskbar  1920 x 48" still matches "taskbar".
constexpr std::array<std::string_view, 11> kSkippedLabelParts = {
    "desktopwindowxamlsource",
    "windows.ui.composition.desktopwindowcontentbridge",
    "applicationframeinputsinkwindow",
    "applicationframetitlebarwindow",
    "ctrlnotifysink",
    "intermediate d3d window",
    "mstasklistwclass",
    "desktopchildsitebridge",
    "taskbar",
    "desktop (list)",
    "folderview",
};

// Hosts whose child windows are plumbing, while their top-level windows are still offered.
constexpr std::array<std::string_view, 3> kSkippedChildWindowParts = {
    "shelltabwindowclass", "duiviewwndclassname", "directuihwnd"};

}  // namespace

const char* candidate_source_name(CandidateSource source) {
    switch (source) {
        case CandidateSource::DragRegion:
            return "DragRegion";
        case CandidateSource::Element:
            return "Element";
        case CandidateSource::Window:
            return "Window";
    }
    // Reached only by a value outside the enumeration.
    return "Element";
}

SelectorCandidate selector_candidate_from_element(ElementCandidate element) {
    SelectorCandidate candidate;
    // The whole kind is compared, so "ChildWindow" stays an Element. window_id is left empty, even
    // for a Window.
    candidate.source =
        ascii_lower(element.kind) == "window" ? CandidateSource::Window : CandidateSource::Element;
    std::string text = base::trim_unicode_whitespace(element.label);
    if (text.empty()) text = "Selection";
    // A blank label on a 300 by 200 element gives "Selection  300 x 200".
    candidate.label = fmt::format("{}  {} x {}", text, element.w, element.h);
    candidate.kind = std::move(element.kind);
    candidate.x = element.x;
    candidate.y = element.y;
    candidate.w = element.w;
    candidate.h = element.h;
    return candidate;
}

bool is_skipped_selector_candidate(const SelectorCandidate& candidate) {
    const std::string label = ascii_lower(candidate.label);
    for (std::string_view part : kSkippedLabelParts) {
        if (contains_text(label, part)) return true;
    }
    // Both conditions must hold, so a top-level window whose label contains "directuihwnd" passes
    // this table.
    if (ascii_lower(candidate.kind) == "childwindow" &&
        candidate.source == CandidateSource::Element) {
        for (std::string_view part : kSkippedChildWindowParts) {
            if (contains_text(label, part)) return true;
        }
    }
    return false;
}

std::vector<SelectorCandidate> collect_selector_candidates(std::vector<ElementCandidate> elements) {
    std::vector<SelectorCandidate> candidates;
    candidates.reserve(elements.size());
    for (auto& element : elements) {
        auto candidate = selector_candidate_from_element(std::move(element));
        if (!is_skipped_selector_candidate(candidate)) candidates.push_back(std::move(candidate));
    }
    return candidates;
}

}  // namespace tarn::element_detection
