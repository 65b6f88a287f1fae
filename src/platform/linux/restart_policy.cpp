/*
 * Decides from how a run ended whether and when to start it again, and gives that end a
 * shell-style exit code.
 */
#include "platform/linux/restart_policy.h"

#include <algorithm>

namespace tarn::platform::linux_desktop {

std::optional<std::chrono::milliseconds> RestartPolicy::restart_after(
    const ProgramEnd& end, std::chrono::steady_clock::time_point now) {
    if (!end.by_signal || end.asked_to_end) return std::nullopt;
    while (!restarts_.empty() && now - restarts_.front() >= limits_.window) restarts_.pop_front();
    if (static_cast<int>(restarts_.size()) >= limits_.most_restarts) return std::nullopt;
    restarts_.push_back(now);

    quick_ends_ = end.ran_for >= limits_.steady_run ? 0 : quick_ends_ + 1;
    // On the third quick end in a row the delay is doubled twice, so 100 ms would become 400 ms,
    // unless the longest delay is lower.
    auto delay = limits_.first_delay;
    for (int i = 1; i < quick_ends_ && delay < limits_.longest_delay; ++i) delay *= 2;
    return std::min(delay, limits_.longest_delay);
}

// An end by signal 9 gives 137.
int exit_code_of(const ProgramEnd& end) {
    return end.by_signal ? 128 + end.number : end.number;
}

}  // namespace tarn::platform::linux_desktop
