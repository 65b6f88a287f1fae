/*
 * Exercises both ends of the line protocol between the accessibility client and its helper
 * process, without a real process or real waiting. The client tests run against FakeHelper, which
 * queues its answers while a request is being written, and against a clock that moves only when a
 * test changes `now`. They cover deadlines, late answers matched by id, and when a helper is
 * restarted. The last test feeds request lines to the helper's own serving loop and parses what it
 * writes.
 */
#include "element_detection/accessibility_client.h"

#include <gtest/gtest.h>

#include <deque>

#include "element_detection/accessibility_helper.h"
#include "element_detection/accessibility_protocol.h"
#include "fake_accessibility.h"

namespace tarn::element_detection {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A helper that answers with whatever `respond` makes of each request, or stays silent.
class FakeHelper final : public platform::HelperProcess {
  public:
    Status start() override {
        ++starts;
        // A new process knows nothing of earlier requests, so answers still queued from the old
        // one are lost with it.
        pending.clear();
        return {};
    }
    Status write_line(const std::string& line) override {
        auto request = parse_accessibility_request(line);
        EXPECT_TRUE(request.ok());
        requests.push_back(*request);
        if (respond) {
            for (auto& answer : respond(*request)) pending.push_back(answer);
        }
        return {};
    }
    Result<std::optional<std::string>> read_line(Clock::time_point) override {
        // An empty queue reads as "no line before the deadline" at once, so the given deadline is
        // ignored and no test really waits.
        if (pending.empty()) return std::optional<std::string>{};
        auto line = pending.front();
        pending.pop_front();
        return std::optional<std::string>(line);
    }

    // Called inside write_line, so its answers are queued before the client first reads. Left
    // empty, the helper is silent.
    std::function<std::vector<std::string>(const AccessibilityRequest&)> respond;
    std::vector<AccessibilityRequest> requests;
    std::deque<std::string> pending;
    int starts = 0;
};

std::string answer(uint64_t id, std::vector<ElementCandidate> elements) {
    return accessibility_answer_line({id, std::move(elements)});
}

TEST(AccessibilityClient, ALateAnswerIsGivenUpAndPassedOverWhenItComes) {
    FakeHelper helper;
    Clock::time_point now{};
    // The clock captures `now` by reference, so a test moves time for the client by changing the
    // variable.
    AccessibilityClient client(helper, [&] { return now; });
    const AccessibleTarget target{42, 0, 0, 100, 100, 5, 5};

    // Silent: the caller goes on after its own timeout.
    auto late = client.elements_at_point(target, 80ms, true);
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error(), "The accessibility answer took longer than 80 ms");
    ASSERT_EQ(helper.requests.size(), 1u);
    // A fresh helper's first search also waits for it to start; the helper ends its search
    // early enough for its answer to come back in time.
    EXPECT_EQ(helper.requests[0].deadline_ns,
              std::chrono::nanoseconds(80ms + kHelperStartGrace - 20ms).count());
    EXPECT_TRUE(helper.requests[0].debug);

    // The late answer arrives ahead of the next one's and is not taken for it.
    helper.respond = [](const AccessibilityRequest& r) {
        // The second request has id 2, so this queues an answer for id 1 first. The client must
        // drop it by its id and read on to the "OK" answer.
        return std::vector<std::string>{answer(r.id - 1, {{"stale", "Button", 0, 0, 9, 9}}),
                                        answer(r.id, {{"OK (Button)", "Button", 1, 2, 30, 20}})};
    };
    auto fresh = client.elements_at_point(target, 80ms, false);
    ASSERT_TRUE(fresh.ok()) << fresh.error();
    ASSERT_EQ(fresh->size(), 1u);
    EXPECT_EQ(fresh->front().label, "OK (Button)");
    // The start grace is gone from the second request on: 80 ms less 20 ms for the answer's way
    // back gives 60 ms, counted from a clock still at zero.
    EXPECT_EQ(helper.requests[1].deadline_ns, 60'000'000);
    // A short timeout leaves the answer a quarter of it.
    (void)client.elements_at_point(target, 40ms, false);
    EXPECT_EQ(helper.requests[2].deadline_ns, 30'000'000);
    EXPECT_EQ(helper.starts, 1);
}

TEST(AccessibilityClient, AHelperHangingPastItsDeadlineIsStartedAfresh) {
    FakeHelper helper;
    Clock::time_point now{};
    AccessibilityClient client(helper, [&] { return now; });
    const AccessibleTarget target{42, 0, 0, 100, 100, 5, 5};
    EXPECT_FALSE(client.elements_at_point(target, 80ms, false).ok());
    // The first deadline was the start grace plus 60 ms, so this is 440 ms past it.
    now += kHelperStartGrace + 500ms;  // within the grace: the same helper
    EXPECT_FALSE(client.elements_at_point(target, 80ms, false).ok());
    EXPECT_EQ(helper.starts, 1);
    // Now the first request is overdue by the whole hang grace plus 440 ms, and the next call must
    // start a new helper before it asks.
    now += kHelperHangGrace;
    helper.respond = [](const AccessibilityRequest& r) {
        return std::vector<std::string>{answer(r.id, {})};
    };
    EXPECT_TRUE(client.elements_at_point(target, 80ms, false).ok());
    EXPECT_EQ(helper.starts, 2);
}

TEST(AccessibilityClient, AHelperThatWasOnlySlowIsKeptHoweverLongTheNextRequestWaits) {
    FakeHelper helper;
    Clock::time_point now{};
    AccessibilityClient client(helper, [&] { return now; });
    const AccessibleTarget target{42, 0, 0, 100, 100, 5, 5};
    // The first search of a fresh helper is slow: its caller gives up, and the answer comes
    // while the pointer rests.
    EXPECT_FALSE(client.elements_at_point(target, 80ms, false).ok());
    // Carries id 1, that of the request given up above, and waits unread while the clock moves on.
    helper.pending.push_back(answer(1, {{"Alpha (Button)", "Button", 1, 2, 30, 20}}));
    // Far beyond the hang grace, so judging by elapsed time alone would restart the helper. The
    // client has to notice the waiting answer first.
    now += 3 * kHelperHangGrace;
    helper.respond = [](const AccessibilityRequest& r) {
        return std::vector<std::string>{answer(r.id, {{"Beta (Button)", "Button", 40, 2, 30, 20}})};
    };
    auto next = client.elements_at_point(target, 80ms, false);
    ASSERT_TRUE(next.ok()) << next.error();
    ASSERT_EQ(next->size(), 1u);
    EXPECT_EQ(next->front().label, "Beta (Button)");
    // This is the check that tells the cases apart: a restarted helper would clear its queue and
    // still answer "Beta".
    EXPECT_EQ(helper.starts, 1) << "a helper that answered was started afresh";
}

// With the clock fixed at 500 ns, request 1 (deadline 1000) is searched and request 2 (deadline
// 10) is already too late. The unparsable line between them gets no answer and does not end the
// loop, hence two outputs for three inputs.
TEST(AccessibilityHelper, AnswersEachRequestAndOnlyThoseStillAwaited) {
    testing::FakeAccessibility a11y;
    const int frame = a11y.tree.add(-1, {0, 0, 100, 100}, "frame");
    a11y.tree.add(frame, {10, 10, 40, 20}, "push button", "OK");
    a11y.window_nodes = {frame};
    std::deque<std::string> input;
    auto request = [](uint64_t id, int64_t deadline) {
        AccessibilityRequest r;
        r.id = id;
        r.target = {42, 0, 0, 100, 100, 20, 20};
        r.deadline_ns = deadline;
        return accessibility_request_line(r);
    };
    input.push_back(request(1, 1000));
    input.push_back("not a request");
    input.push_back(request(2, 10));  // nobody waits any more
    std::vector<std::string> output;
    HelperIo io;
    io.read_line = [&]() -> std::optional<std::string> {
        // End of input is what makes serve_accessibility_requests return.
        if (input.empty()) return std::nullopt;
        auto line = input.front();
        input.pop_front();
        return line;
    };
    io.write_line = [&](const std::string& line) { output.push_back(line); };
    io.now_ns = [] { return int64_t{500}; };
    io.debug_line = [](const std::string&) {};
    serve_accessibility_requests(a11y, io);
    ASSERT_EQ(output.size(), 2u);
    auto first = parse_accessibility_answer(output[0]);
    ASSERT_TRUE(first.ok() && first->elements.ok());
    EXPECT_EQ(first->id, 1u);
    // Innermost first: the button spans 10 to 50 by 10 to 30 and so holds the point (20, 20), then
    // comes the unnamed frame around it.
    EXPECT_EQ(*first->elements,
              (std::vector<ElementCandidate>{{"OK (Button)", "Button", 10, 10, 40, 20},
                                             {"Window", "Window", 0, 0, 100, 100}}));
    auto second = parse_accessibility_answer(output[1]);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second->id, 2u);
    // The expired request is still answered under its own id, but with an error in place of
    // elements.
    EXPECT_FALSE(second->elements.ok());
}

}  // namespace
}  // namespace tarn::element_detection
