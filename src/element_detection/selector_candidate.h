#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarn::element_detection {

// Where a selector candidate comes from; the names are what the selector's lines print.
enum class CandidateSource : uint8_t {
    DragRegion = 0,
    Element = 1,
    Window = 2,
};

const char* candidate_source_name(CandidateSource source);

// A window, an element or a dragged rectangle that the native selector outlines and returns.
struct SelectorCandidate {
    std::string kind;
    std::string label;
    // Top-level windows only.
    std::optional<uint32_t> window_id;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t w = 0;
    uint32_t h = 0;
    CandidateSource source = CandidateSource::Element;
};

}  // namespace tarn::element_detection
