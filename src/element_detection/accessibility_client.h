#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "base/result.h"
#include "element_detection/accessible_elements.h"
#include "element_detection/element_candidate.h"
#include "platform/helper_process.h"

namespace tarn::element_detection {

// Asks the accessibility helper for the elements of a window. Accessibility calls are
// synchronous round trips to other applications, so they run in a process of their own: a
// caller waits no longer than its timeout and goes on without the answer, and a helper stuck
// past its deadline is replaced. Any thread; one search at a time.
class AccessibilityClient {
  public:
    using Now = std::function<std::chrono::steady_clock::time_point()>;

    explicit AccessibilityClient(platform::HelperProcess& helper,
                                 Now now = std::chrono::steady_clock::now);

    // Fails with "The accessibility answer took longer than {} ms" when late, or with the
    // helper's own failure.
    Result<std::vector<ElementCandidate>> elements_at_point(const AccessibleTarget& target,
                                                            std::chrono::milliseconds timeout,
                                                            bool debug);

  private:
    Result<std::vector<ElementCandidate>> ask(const AccessibleTarget& target,
                                              std::chrono::steady_clock::time_point deadline,
                                              std::chrono::milliseconds timeout, bool debug);
    // Takes in the answers that came after their callers gave up. False once the helper ended.
    bool take_late_answers();
    // Every request up to `id` is answered: the helper answers in order.
    void answered_up_to(uint64_t id);

    platform::HelperProcess& helper_;
    Now now_;
    std::timed_mutex mutex_;
    bool started_ = false;
    uint64_t next_id_ = 0;
    struct GivenUp {
        uint64_t id;
        std::chrono::steady_clock::time_point deadline;
    };
    // Requests whose callers went on without their answer, oldest first, until it comes.
    std::deque<GivenUp> unanswered_;
};

// How long a search waits for the accessibility answer before it goes on with the windows alone:
// the hover path must keep up with the pointer, a click may wait a little longer.
inline constexpr std::chrono::milliseconds kHoverAccessibilityTimeout{80};
inline constexpr std::chrono::milliseconds kClickAccessibilityTimeout{400};

// What the helper's answer is given to travel back: it ends its search this much (at most a
// quarter of the caller's timeout) before the caller stops waiting, and answers with what it
// has found by then.
inline constexpr std::chrono::milliseconds kAnswerTravel{20};

// What a just-started helper is given on top of its first request's timeout: it connects to the
// accessibility bus first, which takes longer than a hover search may, and without it the
// element under a pointer that rests from the start would never be found.
inline constexpr std::chrono::milliseconds kHelperStartGrace{1000};

// A helper this long past the deadline of an unanswered request hangs; it is started afresh.
inline constexpr std::chrono::milliseconds kHelperHangGrace{1500};

}  // namespace tarn::element_detection
