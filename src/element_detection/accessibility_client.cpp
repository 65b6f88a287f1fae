#include "element_detection/accessibility_client.h"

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

Result<std::vector<ElementCandidate>> AccessibilityClient::ask(const AccessibleTarget& target,
                                                               Clock::time_point deadline,
                                                               std::chrono::milliseconds timeout,
                                                               bool debug) {
    if (unanswered_ && now_() > *unanswered_ + kHelperHangGrace) started_ = false;
    if (!started_) {
        if (auto started = helper_.start(); !started) return std::move(started).take_error();
        started_ = true;
        unanswered_.reset();
    }
    AccessibilityRequest request;
    request.id = ++next_id_;
    request.target = target;
    request.deadline_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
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
            if (!unanswered_) unanswered_ = deadline;
            return fail(
                fmt::format("The accessibility answer took longer than {} ms", timeout.count()));
        }
        auto answer = parse_accessibility_answer(**line);
        // Answers to requests given up on arrive first; they are passed over.
        if (!answer || answer->id != request.id) continue;
        unanswered_.reset();
        return std::move(answer->elements);
    }
}

}  // namespace tarn::element_detection
