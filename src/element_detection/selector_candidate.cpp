#include "element_detection/selector_candidate.h"

namespace tarn::element_detection {

const char* candidate_source_name(CandidateSource source) {
    switch (source) {
        case CandidateSource::DragRegion:
            return "DragRegion";
        case CandidateSource::Element:
            return "Element";
        case CandidateSource::Window:
            return "Window";
    }
    return "Element";
}

}  // namespace tarn::element_detection
