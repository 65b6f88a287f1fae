#pragma once

// The record the native region selector outlines, returns and captures, and the candidates it
// never offers. Used by the selector and by the ranking of candidate_scoring.h.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "element_detection/element_candidate.h"

namespace tarn::element_detection {

// The selector's log lines print the name after "kind=".
enum class CandidateSource : uint8_t { DragRegion = 0, Element = 1, Window = 2 };

const char* candidate_source_name(CandidateSource source);

struct SelectorCandidate {
    std::string kind;
    // Drawn above the outline and printed in the log lines.
    std::string label;
    // The window id of the window list; top-level window candidates only.
    std::optional<uint32_t> window_id;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t w = 0;
    uint32_t h = 0;
    CandidateSource source = CandidateSource::Element;

    bool same_rect(const SelectorCandidate& other) const {
        return x == other.x && y == other.y && w == other.w && h == other.h;
    }

    friend bool operator==(const SelectorCandidate&, const SelectorCandidate&) = default;
};

// "{label}  {w} x {h}" (two blanks), "Selection" for a blank label; source Window for the kind
// "window" in any letter case.
SelectorCandidate selector_candidate_from_element(ElementCandidate element);

// Shell surfaces, and child windows of the shell's folder and tab hosts.
bool is_skipped_selector_candidate(const SelectorCandidate& candidate);

// Converted in order; skipped candidates leave no gap.
std::vector<SelectorCandidate> collect_selector_candidates(std::vector<ElementCandidate> elements);

}  // namespace tarn::element_detection
