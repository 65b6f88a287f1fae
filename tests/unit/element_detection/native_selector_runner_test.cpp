/*
 * Takes NativeSelectorRunner through start, a selection and its aftermath, and checks the written
 * PNG, the event to the pages, the log lines and what the user is told. The runner calls
 * ScriptedSelections on its own thread and blocks there until the test supplies an outcome or the
 * stop flag is set. The Rig's recorders are read after running() turns false or finish() returns,
 * because until then that thread may still write to them.
 */
#include "element_detection/native_selector_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>

#include "base/strict_png.h"
#include "fake_platform.h"
#include "fake_selector.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_host.h"

namespace tarn::element_detection {
namespace {

using capture::testing::desktop_colour;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// A selection whose end the test decides, on the runner's thread.
class ScriptedSelections {
  public:
    Result<NativeSelection> run(const std::atomic<bool>& stop) {
        std::unique_lock lock(mutex_);
        ++started_;
        // Wakes wait_started. The waiter gets the mutex once wait_for below lets it go.
        changed_.notify_all();
        // The stop flag is polled, as the real window does.
        while (!outcome_ && !stop) changed_.wait_for(lock, std::chrono::milliseconds(5));
        // Stopped from outside: no choice, which the runner reports like a cancel by the user.
        if (!outcome_) return NativeSelection{std::nullopt, {}, {}};
        auto outcome = std::move(*outcome_);
        // Moving out of an optional leaves it engaged, so without the reset the next selection
        // would end at once with a moved-from outcome.
        outcome_.reset();
        return outcome;
    }
    // Counts from the start of the test, not since the last wait: the second selection is awaited
    // with 2.
    void wait_started(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_ >= count; });
    }
    void end_with(Result<NativeSelection> outcome) {
        std::lock_guard lock(mutex_);
        // Kept until a selection takes it, so the order of this call and the start does not
        // matter.
        outcome_.emplace(std::move(outcome));
        changed_.notify_all();
    }
    int started() {
        std::lock_guard lock(mutex_);
        return started_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int started_ = 0;
    std::optional<Result<NativeSelection>> outcome_;
};

struct Rig {
    // Exists unless a test clears the map; the runner needs it to have somewhere to send the
    // capture.
    Rig() { windows.windows["main"] = {false, true, false}; }
    NativeSelectorRunnerDeps deps() {
        return {[this](const std::atomic<bool>& stop) { return selections.run(stop); },
                windows,
                events,
                [this](std::span<const uint8_t> png) -> Result<std::string> {
                    // The span does not own its bytes, so they are copied. This comes before the
                    // error, so a failed write is counted in written too.
                    written.emplace_back(png.begin(), png.end());
                    if (write_error) return fail(*write_error);
                    return std::string("/tmp/captures/native-selector-1.png");
                },
                clock,
                [this](const std::string& line) {
                    // Guards only the writing side; the tests read lines without it once the
                    // runner has ended.
                    std::lock_guard lock(lines_mutex);
                    lines.push_back(line);
                },
                [this](const std::string& text) { told.push_back(text); }};
    }
    // Runs one selection to its end with the given outcome.
    void select(Result<NativeSelection> outcome) {
        NativeSelectorRunner runner(deps());
        ASSERT_TRUE(runner.start().ok());
        // The selection is open before its end is given, so the outcome goes to a running one.
        selections.wait_started(1);
        selections.end_with(std::move(outcome));
        while (runner.running()) std::this_thread::yield();
    }

    ScriptedSelections selections;
    fakes::FakeWindows windows;
    fakes::FakeEvents events;
    base::FakeClock clock;
    std::vector<std::vector<uint8_t>> written;
    std::optional<std::string> write_error;
    std::mutex lines_mutex;
    std::vector<std::string> lines;
    std::vector<std::string> told;
};

// A frozen desktop of known pixels over monitors left of the primary.
NativeSelection chose(SelectorCandidate candidate) {
    const platform::ScreenRect area{-200, 0, 400, 300};
    auto frozen = capture::testing::picture(area.width, area.height, [&](uint32_t x, uint32_t y) {
        // The picture's grid begins at area.x: its column 0 shows desktop column -200. Colours
        // depend on desktop coordinates, so a test can work out the pixels of any cut without the
        // frozen picture.
        return desktop_colour(int64_t{x} + area.x, y);
    });
    return {std::move(candidate), std::move(frozen), area};
}

TEST(NativeSelectorRunner, OneSelectorAtATimeAndANewOneAfterIt) {
    Rig rig;
    NativeSelectorRunner runner(rig.deps());
    ASSERT_TRUE(runner.start().ok());
    rig.selections.wait_started(1);
    // Answered at once, and dropped: the first one is still open.
    ASSERT_TRUE(runner.start().ok());
    // The second start answers ok but opens nothing and logs nothing, as the count here and the
    // two lines checked below show.
    EXPECT_EQ(rig.selections.started(), 1);
    rig.selections.end_with(NativeSelection{});
    while (runner.running()) std::this_thread::yield();
    ASSERT_TRUE(runner.start().ok());
    rig.selections.wait_started(2);
    // Ending the program cancels the open one and waits for it.
    runner.finish();
    EXPECT_FALSE(runner.running());
    // One line for the selection ended by hand and one for the selection that finish stopped.
    EXPECT_EQ(rig.lines, (std::vector<std::string>{"[selector/cancel] native selector cancelled",
                                                   "[selector/cancel] native selector cancelled"}));
    ASSERT_TRUE(runner.start().ok());
    EXPECT_EQ(rig.selections.started(), 2) << "nothing starts once the program ends";
}

TEST(NativeSelectorRunner, TheChoiceIsCutFromTheFrozenPictureAndNamedToThePages) {
    struct Case {
        const char* name;
        SelectorCandidate chosen;
        // What the picture must hold, in desktop coordinates. The frozen area spans x -200 to 200
        // and y 0 to 300, so a 100 x 100 window at (150, 250) keeps 50 x 50.
        platform::ScreenRect cut;
        // The line gives the rectangle as chosen, before it is cut to the screen: 100x100 in the
        // last case.
        const char* commit_line;
    } cases[] = {
        {"a window",
         testing::window_candidate("Editor  300 x 200", -100, 50, 300, 200, 4242),
         {-100, 50, 300, 200},
         "[selector/commit] kind=Window rect=(-100, 50) 300x200 label='Editor  300 x 200' "
         "window_id=Some(4242)"},
        {"a dragged rectangle",
         {"DragRegion", "40 x 30", std::nullopt, -190, 270, 40, 30, CandidateSource::DragRegion},
         {-190, 270, 40, 30},
         "[selector/commit] kind=DragRegion rect=(-190, 270) 40x30 label='40 x 30' "
         "window_id=None"},
        {"a window partly off the screen: what was shown of it",
         testing::window_candidate("Off  100 x 100", 150, 250, 100, 100),
         {150, 250, 50, 50},
         "[selector/commit] kind=Window rect=(150, 250) 100x100 label='Off  100 x 100' "
         "window_id=Some(7)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.select(chose(c.chosen));
        ASSERT_EQ(rig.written.size(), 1u);
        auto png = test::read_png_strictly(rig.written[0]);
        ASSERT_TRUE(png.ok()) << png.error();
        // Built from the desktop coordinates alone, not from the frozen picture, so a wrong offset
        // in the cut cannot hide.
        const auto truth =
            capture::testing::picture(c.cut.width, c.cut.height, [&](uint32_t x, uint32_t y) {
                return desktop_colour(int64_t{x} + c.cut.x, int64_t{y} + c.cut.y);
            });
        EXPECT_EQ(png->image.width, c.cut.width);
        EXPECT_EQ(png->image.height, c.cut.height);
        EXPECT_TRUE(png->image.rgba == truth.rgba) << "exactly the frozen pixels";
        ASSERT_EQ(rig.events.emitted.size(), 1u);
        EXPECT_EQ(rig.events.emitted[0].first, "native-screenshot-captured");
        EXPECT_EQ(rig.events.emitted[0].second,
                  base::Json({{"path", "/tmp/captures/native-selector-1.png"},
                              {"width", c.cut.width},
                              {"height", c.cut.height}}));
        EXPECT_THAT(rig.lines, Contains(c.commit_line));
        EXPECT_THAT(rig.lines, Contains(HasSubstr("[selector/native] capture_ready")));
        EXPECT_THAT(rig.lines, Contains(HasSubstr("[selector/native] emit_to_main=")));
        // The main page restores the main window itself.
        EXPECT_THAT(rig.windows.calls, Not(Contains("show main")));
    }
}

TEST(NativeSelectorRunner, EveryFailureIsALineAndLosesNoWrittenFile) {
    const auto editor = testing::window_candidate("Editor  300 x 200", -100, 50, 300, 200);
    struct Case {
        const char* name;
        Result<NativeSelection> outcome;
        bool main_window;
        std::optional<std::string> write_error;
        std::string emit_error;
        const char* line;
        // Attempts at writing, so the failed one counts as 1. Without a main window it stays 0:
        // nothing is written that no page could be told of.
        size_t written;
        // Whether the runner itself must bring the main window back. That is expected once a
        // picture was cut but the page never hears of it.
        bool reshown;
    } cases[] = {
        {"the grabs could not be had",
         fail("Failed to grab the keyboard: another program holds it"),
         true,
         {},
         "",
         "[selector/native] selector failed: Failed to grab the keyboard: another program holds "
         "it",
         0,
         false},
        {"cancelled",
         NativeSelection{},
         true,
         {},
         "",
         "[selector/cancel] native selector cancelled",
         0,
         false},
        {"a candidate off the frozen screen",
         chose(testing::window_candidate("Gone  10 x 10", 5000, 0, 10, 10)),
         true,
         {},
         "",
         "[selector/native] capture failed: Invalid region size",
         0,
         false},
        {"no main window",
         chose(editor),
         false,
         {},
         "",
         "[selector/native] main window not found for capture emit",
         0,
         false},
        {"the file cannot be written", chose(editor), true, "disk full", "",
         "[selector/native] failed to persist capture for emit: disk full", 1, true},
        {"the event cannot be sent",
         chose(editor),
         true,
         {},
         "no web view",
         "[selector/native] failed to emit capture to main window: no web view",
         1,
         true},
    };
    // Not const, since the outcome is moved out of the case.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (!c.main_window) rig.windows.windows.clear();
        rig.write_error = c.write_error;
        rig.events.fail_with = c.emit_error;
        rig.select(std::move(c.outcome));
        EXPECT_THAT(rig.lines, Contains(c.line));
        EXPECT_EQ(rig.written.size(), c.written);
        if (c.emit_error.empty()) {
            EXPECT_TRUE(rig.events.emitted.empty());
        }
        // Only a lost capture is told: the rest leave nothing the user asked for behind.
        EXPECT_EQ(rig.told, c.write_error ? std::vector<std::string>{"Region capture failed: " +
                                                                     *c.write_error}
                                          : std::vector<std::string>{});
        // count comes first: operator[] would add a main window to the map in the case that has
        // none.
        EXPECT_EQ(c.reshown, rig.windows.windows.count("main") &&
                                 rig.windows.windows["main"].visible &&
                                 rig.windows.windows["main"].focused);
    }
}

}  // namespace
}  // namespace tarn::element_detection
