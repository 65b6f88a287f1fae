#pragma once

#include <string>
#include <vector>

#include "scrolling/overlap_search.h"

namespace tarn::scrolling {

// The shortest text that reads back as the same double, always with a digit after the point
// (1.0, 0.0), in exponent form for non-zero magnitudes below 0.0001 (5e-5).
std::string format_debug_score(double value);

// "[(255, 0.9412), (245, 0.9388)]": at most the first eight candidates, in their order.
std::string format_debug_candidates(const std::vector<OverlapCandidate>& candidates);

}  // namespace tarn::scrolling
