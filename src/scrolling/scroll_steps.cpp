#include "scrolling/scroll_steps.h"

#include <algorithm>
#include <cmath>

namespace tarn::scrolling {
namespace {

constexpr double kLeastTargetShare = 0.9;
constexpr double kLeastOverlapShare = 0.25;

}  // namespace

void StepLength::note(uint32_t steps, uint32_t shift) {
    if (steps == 0 || shift == 0) return;
    // A pass that moves further than its steps do, right after one that moved less, shows the
    // rest of that scroll drawn late: those rows are none of its own steps' length.
    uint32_t own = shift;
    if (measured() && late_rows_ > 0.0) {
        const double beyond = shift - static_cast<double>(shift_) / steps_ * steps;
        if (beyond > 0.0) own -= static_cast<uint32_t>(std::lround(std::min(beyond, late_rows_)));
    }
    // Longer a step, or as long and measured over more steps, hence more closely.
    const uint64_t longer = uint64_t{own} * steps_;
    const uint64_t known = uint64_t{shift_} * steps;
    if (longer > known || (longer == known && steps > steps_)) {
        steps_ = steps;
        shift_ = own;
    }
    late_rows_ = std::max(0.0, static_cast<double>(shift_) / steps_ * steps - own);
}

uint32_t StepLength::steps_toward(uint32_t target, uint32_t scrolling_rows) const {
    if (!measured()) return 1;
    const double per_step = static_cast<double>(shift_) / steps_;
    // A shift is whole rows; the content's own position may lie up to a row further.
    const double longest_step = (shift_ + 1.0) / steps_;
    const double most_rows = (1.0 - kLeastOverlapShare) * scrolling_rows - late_rows_;
    const auto fits = [&](double steps) { return steps * longest_step <= most_rows; };

    double steps = std::min(std::floor(target / per_step), double{kMostStepsPerPass});
    if (steps * per_step < kLeastTargetShare * target && steps < kMostStepsPerPass &&
        fits(steps + 1)) {
        ++steps;
    }
    while (steps > 1 && !fits(steps)) --steps;
    return static_cast<uint32_t>(std::max(steps, 1.0));
}

}  // namespace tarn::scrolling
