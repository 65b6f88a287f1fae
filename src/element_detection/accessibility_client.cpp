#include "element_detection/accessibility_client.h"

#include <algorithm>

#include "base/format.h"
#include "element_detection/accessibility_protocol.h"

namespace tarn::element_detection {

using Clock = std::chrono::steady_clock;

AccessibilityClient::AccessibilityClient(platform::HelperProcess& helper, Now now)
    : helper_(helper), now_(std::move(now)) {}

Result<std::vector<ElementCandidate>> AccessibilityClient::elements_at_point(
    const AccessibleTarget& target, std::chrono::milliseconds timeout, bool debug) {
    const auto deadline = now_() + timeout;
    std::unique_lock lock(mutex_, std::defer_lock);
    // Another search holds the helper: waiting for it counts against this one's time.
    if (!lock.try_lock_until(deadline)) {
        return fail(
            fmt::format("The accessibility answer took longer than {} ms", timeout.count()));
    }
    return ask(target, deadline, timeout, debug);
}

bool AccessibilityClient::take_late_answers() {
    for (;;) {
        // A time already past: only what has arrived.
        auto line = helper_.read_line(Clock::time_point{});
        if (!line) return false;
        if (!*line) return true;
        if (auto answer = parse_accessibility_answer(**line)) answered_up_to(answer->id);
    }
}

void AccessibilityClient::answered_up_to(uint64_t id) {
    while (!unanswered_.empty() && unanswered_.front().id <= id) unanswered_.pop_front();
}

Result<std::vector<ElementCandidate>> AccessibilityClient::ask(const AccessibleTarget& target,
                                                               Clock::time_point deadline,
                                                               std::chrono::milliseconds timeout,
                                                               bool debug) {
    // A helper that was only slow has answered by now; one still silent long past the oldest
    // deadline hangs.
    if (started_ && !unanswered_.empty() && !take_late_answers()) started_ = false;
    if (!unanswered_.empty() && now_() > unanswered_.front().deadline + kHelperHangGrace) {
        started_ = false;
    }
    if (!started_) {
        if (auto started = helper_.start(); !started) return std::move(started).take_error();
        started_ = true;
        unanswered_.clear();
        // Its first search waits for it to reach the accessibility bus as well.
        deadline += kHelperStartGrace;
    }
    AccessibilityRequest request;
    request.id = ++next_id_;
    request.target = target;
    // The helper stops searching a little before the caller stops waiting, so that what it
    // has found by then still reaches the caller.
    const auto travel = std::min<Clock::duration>(kAnswerTravel, timeout / 4);
    request.deadline_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>((deadline - travel).time_since_epoch())
            .count();
    request.debug = debug;
    if (auto written = helper_.write_line(accessibility_request_line(request)); !written) {
        started_ = false;
        return fail(fmt::format("The accessibility helper took no request: {}", written.error()));
    }
    for (;;) {
        auto line = helper_.read_line(deadline);
        if (!line) {
            started_ = false;
            return fail(fmt::format("The accessibility helper ended: {}", line.error()));
        }
        if (!*line) {
            unanswered_.push_back({request.id, deadline});
            return fail(
                fmt::format("The accessibility answer took longer than {} ms", timeout.count()));
        }
        auto answer = parse_accessibility_answer(**line);
        if (!answer) continue;
        // Answers to requests given up on arrive first; they are passed over.
        answered_up_to(answer->id);
        if (answer->id != request.id) continue;
        return std::move(answer->elements);
    }
}

}  // namespace tarn::element_detection
