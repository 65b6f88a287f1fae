/*
 * Drives the overlay hover loop step by step, with a scripted sleeper in place of real time. Rig
 * holds the selection state, the fakes and a movable cursor, and deps() hands them to the loop.
 * Each sleep of the loop runs the next scripted step, which changes that state before the
 * following pass; once the script is empty, the sleeper raises the session counter and so ends the
 * loop. The last two tests run the loop through HoverDetectionThread instead, where promises order
 * the threads.
 */
#include "overlay/hover_detection.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <thread>

#include "fakes/fake_host.h"

namespace tarn::overlay {
namespace {

using std::chrono::milliseconds;

// Every sleep moves the script on by one step; the session ends when the script does.
class ScriptedSleeper final : public base::Sleeper {
  public:
    // Nothing really sleeps: the duration is recorded and one step runs on the loop's own thread.
    // A script of n steps therefore gives n + 1 sleeps, unless the loop ends sooner.
    void sleep_for(milliseconds duration) override {
        sleeps.push_back(duration);
        if (steps.empty()) {
            ++state->session_counter;  // the session is over
            return;
        }
        auto step = std::move(steps.front());
        steps.pop_front();
        step();
    }
    // Must be set before the loop runs, as Rig does: it is used without a check when the script
    // runs out.
    SelectionState* state = nullptr;
    std::deque<std::function<void()>> steps;
    std::vector<milliseconds> sleeps;
};

void set_mode(SelectionState& state, std::optional<std::string> mode) {
    auto guard = state.mode.lock();
    **guard = std::move(mode);
}

void set_overlays(SelectionState& state, std::map<std::string, OverlayMetadata> overlays) {
    auto guard = state.metadata.lock();
    **guard = std::move(overlays);
}

struct Rig {
    Rig() {
        sleeper.state = &state;
        // The tests run the loop for session 5, so a counter with any other value tells it that
        // its session is over.
        state.session_counter = 5;
        set_mode(state, "region");
        // Each entry is width, height, x, y: the second overlay covers x from 1920 to 3199 and y
        // from 0 to 1023.
        set_overlays(state,
                     {{"overlay", {1920, 1080, 0, 0}}, {"overlay-1", {1280, 1024, 1920, 0}}});
        for (const char* label : {"overlay", "overlay-1"}) {
            host::WindowSpec spec;
            spec.label = label;
            EXPECT_TRUE(windows.create(spec).ok());
        }
    }
    HoverDeps deps() {
        return {state,
                windows,
                events,
                [this]() -> Result<platform::ScreenPoint> {
                    if (!cursor_readable) return fail("no pointer");
                    return cursor;
                },
                [this](int32_t x, int32_t y) -> Result<base::Json> {
                    // Noted before the error is returned, so `asked` counts failed searches too.
                    asked.emplace_back(x, y);
                    if (!detection_error.empty()) return fail(detection_error);
                    return base::Json::array({base::Json{{"name", "Editor"}}});
                },
                sleeper,
                [this](const std::string& line) { lines.push_back(line); }};
    }
    void run() {
        // Stays false throughout, so the loop has to end because of the state and not because it
        // was told to stop.
        std::atomic<bool> stop{false};
        overlay_hover_loop(deps(), 5, stop);
    }
    // A step of the script that does `change` before the next pass.
    void then(std::function<void()> change) { sleeper.steps.push_back(std::move(change)); }

    SelectionState state;
    fakes::FakeWindows windows;
    fakes::FakeEvents events;
    ScriptedSleeper sleeper;
    platform::ScreenPoint cursor{100, 200};
    bool cursor_readable = true;
    std::string detection_error;
    std::vector<std::pair<int32_t, int32_t>> asked;
    std::vector<std::string> lines;
};

TEST(OverlayHoverLoop, OneEventPerPointerPositionAndNoneWhileStill) {
    Rig rig;
    // Passes 1 to 4 see (100, 200) and send one event between them. The fourth step moves the
    // pointer, so pass 5 sends the second event, and pass 6, on the same point, sends none.
    for (int i = 0; i < 3; ++i) rig.then([] {});
    rig.then([&] { rig.cursor = {2000, 10}; });  // onto the second monitor
    rig.then([] {});
    rig.run();
    ASSERT_EQ(rig.events.emitted.size(), 2u);
    EXPECT_EQ(rig.events.emitted[0].first, "overlay-hover-detected");
    EXPECT_EQ(rig.events.emitted[0].second.dump(),
              R"({"elements":[{"name":"Editor"}],"screenX":100,"screenY":200})");
    EXPECT_EQ(rig.events.emitted[1].second["screenX"], 2000);
    EXPECT_EQ(rig.sleeper.sleeps.front(), milliseconds(28));
}

TEST(OverlayHoverLoop, APauseSendsNothingAndItsEndDetectsTheSamePointAgain) {
    Rig rig;
    // Pass 1 detects, passes 2 and 3 find the pause, pass 4 detects (100, 200) anew and pass 5
    // stays quiet. That makes two events for a pointer that never moved, so a pause has to forget
    // the last point.
    rig.then([&] { rig.state.hover_detection_paused = true; });
    rig.then([] {});
    rig.then([&] { rig.state.hover_detection_paused = false; });
    rig.then([] {});
    rig.run();
    EXPECT_EQ(rig.events.emitted.size(), 2u);
    // The second sleep belongs to the first paused pass, which waits longer than the 28 ms of a
    // running one.
    EXPECT_EQ(rig.sleeper.sleeps[1], milliseconds(40));
}

TEST(OverlayHoverLoop, AFailedDetectionIsSentWithItsTextAndNotRepeatedInPlace) {
    Rig rig;
    rig.detection_error = "No non-overlay top-level window found under cursor at (100, 200)";
    rig.then([] {});
    // A cursor that cannot be read for one pass must not clear the remembered point: once it is
    // readable again in the same place, no second search is made.
    rig.then([&] { rig.cursor_readable = false; });
    rig.then([&] { rig.cursor_readable = true; });
    rig.run();
    ASSERT_EQ(rig.events.emitted.size(), 1u);
    EXPECT_EQ(rig.events.emitted[0].second, (base::Json{{"elements", base::Json::array()},
                                                        {"error", rig.detection_error},
                                                        {"screenX", 100},
                                                        {"screenY", 200}}));
    EXPECT_EQ(rig.asked.size(), 1u);
}

TEST(OverlayHoverLoop, APointOnNoOverlayIsDetectedButNotSent) {
    struct Case {
        platform::ScreenPoint point;
        bool sent;
    };
    // The right edge of the first monitor is the second's; its right edge is no one's.
    const Case cases[] = {{{1919, 5}, true},
                          {{1920, 5}, true},
                          {{3200, 5}, false},
                          {{100, 1080}, false},
                          {{-1, 5}, false}};
    for (const auto& c : cases) {
        Rig rig;
        rig.cursor = c.point;
        rig.run();
        // The search is asked for at each of these points, even at x = 3200 = 1920 + 1280, one
        // past the second monitor; only the event depends on an overlay lying there.
        EXPECT_EQ(rig.asked.size(), 1u);
        EXPECT_EQ(rig.events.emitted.size(), c.sent ? 1u : 0u) << c.point.x << "," << c.point.y;
    }
}

TEST(OverlayHoverLoop, EndsWithItsSessionItsOverlaysOrRegionMode) {
    const std::function<void(Rig&)> endings[] = {
        [](Rig& rig) { ++rig.state.session_counter; },
        [](Rig& rig) { set_overlays(rig.state, {}); },
        [](Rig& rig) { set_mode(rig.state, "scrolling"); },
        [](Rig& rig) { set_mode(rig.state, std::nullopt); },
    };
    for (const auto& end : endings) {
        Rig rig;
        rig.state.hover_detection_paused = true;  // also while paused
        rig.then([&] { end(rig); });
        // The first sleep applies the ending, and the loop must leave without sleeping again. A
        // second sleep would run this step, which fails the test.
        rig.then([] { ADD_FAILURE() << "a pass after the end"; });
        rig.run();
        EXPECT_EQ(rig.sleeper.sleeps.size(), 1u);
    }
}

TEST(OverlayHoverLoop, EndsOnceThePagesAskForThemselves) {
    Rig rig;
    // Pointer and flag change in one step, so a loop that searched before looking at the flag
    // would leave (300, 400) in `asked`.
    rig.then([&] {
        rig.cursor = {300, 400};
        rig.state.pages_ask_on_hover = true;
    });
    rig.run();
    EXPECT_EQ(rig.asked, (std::vector<std::pair<int32_t, int32_t>>{{100, 200}}));
    EXPECT_EQ(rig.events.emitted.size(), 1u);
    // Still its session: it ended by itself.
    EXPECT_EQ(rig.state.session_counter.load(), 5u);
}

TEST(OverlayHoverLoop, ASearchThatOutlastsItsSessionSendsNothing) {
    Rig rig;
    auto deps = rig.deps();
    deps.elements_at_point = [&](int32_t, int32_t) -> Result<base::Json> {
        // The counter goes from 5 to 6 while the search runs, so checking the session only before
        // the search would still send the event.
        ++rig.state.session_counter;  // Escape while the search was out
        return base::Json::array();
    };
    std::atomic<bool> stop{false};
    overlay_hover_loop(deps, 5, stop);
    EXPECT_TRUE(rig.events.emitted.empty());
}

TEST(HoverDetectionThread, RunsTheLoopOnItsOwnThread) {
    Rig rig;
    std::promise<std::thread::id> passed;
    // The first pause after the first pass; the script then ends the session.
    rig.then([&] { passed.set_value(std::this_thread::get_id()); });
    // Declared after the rig and the promise, so it is destroyed before the things its loop uses.
    HoverDetectionThread thread(rig.deps());
    thread.start(5);
    auto ran_on = passed.get_future();
    // The time limit makes a loop that never runs fail the test instead of hanging it.
    ASSERT_EQ(ran_on.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(ran_on.get(), std::this_thread::get_id());
    thread.stop();
    EXPECT_EQ(rig.events.emitted.size(), 1u);
}

TEST(HoverDetectionThread, ANewSessionDoesNotWaitForTheLoopOfTheOldOne) {
    Rig rig;
    std::promise<void> searching;
    std::promise<void> answer;
    auto answered = answer.get_future().share();
    auto deps = rig.deps();
    std::atomic<int> searches{0};
    deps.elements_at_point = [&, answered](int32_t, int32_t) -> Result<base::Json> {
        // Only the first search blocks. Later ones must return before set_value, which throws when
        // a promise is set twice.
        if (searches++ > 0) return base::Json::array();
        searching.set_value();
        answered.wait();  // a bus that has not answered yet
        return base::Json::array();
    };
    HoverDetectionThread thread(deps);
    thread.start(5);
    // Makes sure the old loop is inside its search; otherwise start(6) might be called with
    // nothing to wait for, and the test would prove nothing.
    searching.get_future().wait();
    ++rig.state.session_counter;
    // Returns at once, with the old search still out: on the main thread a wait here would be
    // a wait for ever, as the old loop needs that thread to go on.
    thread.start(6);
    // Reached only because start(6) did not wait for the old loop: that loop cannot finish its
    // search before this line.
    answer.set_value();
    thread.stop();
}

}  // namespace
}  // namespace tarn::overlay
