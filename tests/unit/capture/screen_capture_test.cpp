/*
 * Checks which part of the desktop is captured for a full screen, for the monitor under the
 * cursor, for a monitor chosen by index and for a window. The three screen captures try one native
 * copy first and, when copy_error is set on the fake, fall back to capturing monitors one by one;
 * windows are captured by id directly. The tests read back what the fakes recorded: rectangles
 * copied, monitors captured, number of listings and log lines. Setting list_monitors on the fake
 * replaces the fixed monitor_list, which lets a test change the layout between two calls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "capture/fullscreen_capture.h"
#include "capture/monitor_capture.h"
#include "capture/window_capture.h"
#include "fake_platform.h"

namespace tarn::capture {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::FakeWindowSystem;
using ::testing::HasSubstr;
using testing::Pixel;
using testing::pixel_at;

constexpr Pixel kWhite{255, 255, 255, 255};

std::vector<std::string> names(const std::vector<platform::Monitor>& monitors) {
    std::vector<std::string> out;
    for (const auto& m : monitors) out.push_back(m.name);
    return out;
}

class ScreenCaptureTest : public ::testing::Test {
  protected:
    testing::FakeCapturePlatform fake;
};

// For the second layout the left and top edges are L's -1280 and -200, the right and bottom edges
// A's 1920 and 1080, which gives 1920 + 1280 = 3200 by 1080 + 200 = 1280. One copy must cover it
// all, negative origin included.
TEST_F(ScreenCaptureTest, FullscreenCopiesTheBoundingBoxOfAllMonitorsAtOnce) {
    struct Case {
        std::vector<platform::Monitor> monitors;
        platform::ScreenRect desktop;
    };
    const std::vector<Case> cases = {
        {{{"A", 0, 0, 1920, 1080, true}, {"B", 1920, 0, 1920, 1080, false}}, {0, 0, 3840, 1080}},
        {{{"A", 0, 0, 1920, 1080, true}, {"L", -1280, -200, 1280, 1024, false}},
         {-1280, -200, 3200, 1280}},
    };
    for (const Case& c : cases) {
        testing::FakeCapturePlatform f;
        f.screen.monitor_list = c.monitors;
        auto captured = capture_fullscreen(f.context);
        ASSERT_TRUE(captured) << captured.error();
        EXPECT_EQ(captured->width, c.desktop.width);
        EXPECT_EQ(captured->height, c.desktop.height);
        EXPECT_FALSE(captured->pages);
        ASSERT_EQ(f.screen.copied.size(), 1u);
        EXPECT_EQ(f.screen.copied[0], c.desktop);
        EXPECT_TRUE(f.windows.captured_monitors.empty());
    }
}

// Pages are placed one under the other with a 48 pixel gap: B, the primary, takes rows 0 to 1079,
// A starts at 1080 + 48 = 1128, and the canvas is 1128 + 1080 = 2208 high. The sampled rows are
// the last of B, the first and last of the gap, and the first of A.
TEST_F(ScreenCaptureTest, FullscreenFallbackStacksMonitorsPrimaryFirstWithWhiteGaps) {
    fake.screen.copy_error = "no copy";
    fake.screen.monitor_list = {{"A", 0, 0, 1920, 1080, false}, {"B", 1920, 0, 1920, 1080, true}};
    fake.windows.capture_cost = 5ms;

    auto captured = capture_fullscreen(fake.context);

    ASSERT_TRUE(captured) << captured.error();
    EXPECT_EQ(captured->width, 1920u);
    EXPECT_EQ(captured->height, 2208u);
    ASSERT_TRUE(captured->pages);
    EXPECT_THAT(*captured->pages,
                ElementsAre(CapturePage{0, 0, 1920, 1080}, CapturePage{0, 1128, 1920, 1080}));
    EXPECT_EQ(pixel_at(*captured, 100, 1079), FakeWindowSystem::monitor_colour("B"));
    EXPECT_EQ(pixel_at(*captured, 100, 1080), kWhite);
    EXPECT_EQ(pixel_at(*captured, 1919, 1127), kWhite);
    EXPECT_EQ(pixel_at(*captured, 100, 1128), FakeWindowSystem::monitor_colour("A"));
    EXPECT_THAT(
        fake.lines,
        ElementsAre(
            HasSubstr("for fullscreen capture: no copy"),
            "[capture/fullscreen/raw] monitors=2 layout=stacked_pages composite=10ms total=10ms "
            "canvas=1920x2208 gap=48 details=[B:1920x1080 capture=5ms; A:1920x1080 capture=5ms]"));
}

// The canvas is as wide as the widest monitor and 50 + 48 + 40 = 138 high. NARROW is placed at the
// left edge, so its last pixel is (59, 137) and the column after it shows the fill.
TEST_F(ScreenCaptureTest, FullscreenFallbackLeavesWhiteRightOfANarrowerMonitor) {
    fake.screen.copy_error = "no copy";
    fake.screen.monitor_list = {{"WIDE", 0, 0, 100, 50, true}, {"NARROW", 100, 0, 60, 40, false}};

    auto captured = capture_fullscreen(fake.context);

    ASSERT_TRUE(captured) << captured.error();
    EXPECT_EQ(captured->width, 100u);
    EXPECT_EQ(captured->height, 138u);
    EXPECT_EQ(pixel_at(*captured, 59, 137), FakeWindowSystem::monitor_colour("NARROW"));
    EXPECT_EQ(pixel_at(*captured, 60, 137), kWhite);
}

// With a single monitor there is nothing to stack, so pages stays unset and a different log line
// is written.
TEST_F(ScreenCaptureTest, FullscreenFallbackOfOneMonitorHasNoPages) {
    fake.screen.copy_error = "no copy";
    fake.screen.monitor_list = {{"ONLY", 0, 0, 64, 32, true}};
    fake.windows.capture_cost = 4ms;

    auto captured = capture_fullscreen(fake.context);

    ASSERT_TRUE(captured) << captured.error();
    EXPECT_FALSE(captured->pages);
    EXPECT_EQ(fake.lines.back(),
              "[capture/fullscreen/raw] single_monitor_capture=4ms total=4ms size=64x32");
}

// MAIN comes first in spite of its position at (900, 900). C follows with the smallest y, then B
// with the smallest x among those at y = 0. The remaining three share a position and are ordered
// by name as unsigned bytes: DP before the longer DP-1, and the name starting with byte 0xC3 last,
// where a signed comparison would put it before the ASCII ones.
TEST(MonitorStacking, PrimaryFirstThenTopThenLeftThenName) {
    const std::vector<platform::Monitor> monitors = {
        {"DP-1", 0, 0, 10, 10, false}, {"C", 500, -100, 10, 10, false},
        {"DP", 0, 0, 10, 10, false},   {"MAIN", 900, 900, 10, 10, true},
        {"B", -500, 0, 10, 10, false}, {"\xC3\xA9", 0, 0, 10, 10, false},
    };
    EXPECT_THAT(names(order_monitors_for_stacking(monitors)),
                ElementsAre("MAIN", "C", "B", "DP", "DP-1", "\xC3\xA9"));
}

TEST_F(ScreenCaptureTest, FullscreenFailuresNameTheirCause) {
    struct Case {
        std::function<void(testing::FakeCapturePlatform&)> arrange;
        std::string error;
    };
    const std::vector<Case> cases = {
        {[](auto& f) { f.screen.list_monitors = [](int) { return fail("x"); }; },
         "Failed to enumerate monitors: x"},
        {[](auto& f) { f.screen.monitor_list.clear(); }, "No monitors found"},
        {[](auto& f) {
             // Copies the list now, while it still holds A and B. The first listing, for the
             // native copy, succeeds and the second fails, which shows that the fallback asks for
             // the monitors again.
             f.screen.list_monitors = [list = f.screen.monitor_list](
                                          int call) -> Result<std::vector<platform::Monitor>> {
                 if (call == 1) return list;
                 return fail("changed");
             };
         },
         "Failed to enumerate monitors: changed"},
        {[](auto& f) {
             f.screen.monitor_list = {{"Z", 0, 0, 0, 10, true}};
         },
         "Invalid region size"},
        {[](auto& f) {
             // One monitor left takes the single-monitor route, whose error says screen; with two,
             // as in the next case, it says monitor.
             f.screen.monitor_list.resize(1);
             f.windows.capture_error = "gone";
         },
         "Failed to capture screen: gone"},
        {[](auto& f) { f.windows.capture_error = "gone"; }, "Failed to capture monitor: gone"},
    };
    for (const Case& c : cases) {
        testing::FakeCapturePlatform f;
        f.screen.copy_error = "no copy";
        f.screen.monitor_list = {{"A", 0, 0, 10, 10, true}, {"B", 10, 0, 10, 10, false}};
        c.arrange(f);
        auto result = capture_fullscreen(f.context);
        ASSERT_FALSE(result) << c.error;
        EXPECT_EQ(result.error(), c.error);
    }
}

TEST_F(ScreenCaptureTest, CursorMonitorIsTheOneUnderThePointerElseThePrimaryElseTheFirst) {
    // The primary is second in the list, so falling back to the primary and falling back to the
    // first entry give different rectangles.
    const std::vector<platform::Monitor> side_by_side = {{"A", 0, 0, 1920, 1080, false},
                                                         {"B", 1920, 0, 1280, 1024, true}};
    const std::vector<platform::Monitor> no_primary = {{"A", 0, 0, 1920, 1080, false},
                                                       {"B", 1920, 0, 1280, 1024, false}};
    struct Case {
        std::vector<platform::Monitor> monitors;
        std::optional<platform::ScreenPoint> cursor;
        platform::ScreenRect copied;
    };
    // Right and bottom edges are exclusive: (1919, 1079) is A's last pixel and x = 1920 already
    // belongs to B. B is 1024 high, so y = 1030 is on no monitor, and without a primary the first
    // entry is taken. A missing cursor position goes to the primary.
    const std::vector<Case> cases = {
        {side_by_side, platform::ScreenPoint{1919, 1079}, {0, 0, 1920, 1080}},
        {side_by_side, platform::ScreenPoint{1920, 0}, {1920, 0, 1280, 1024}},  // edge: next one
        {no_primary,
         platform::ScreenPoint{1920, 1030},
         {0, 0, 1920, 1080}},  // under B, past its bottom
        {side_by_side, std::nullopt, {1920, 0, 1280, 1024}},
        {no_primary, platform::ScreenPoint{-5, 10}, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        testing::FakeCapturePlatform f;
        f.screen.monitor_list = c.monitors;
        f.screen.cursor = c.cursor;
        auto captured = capture_cursor_monitor(f.context);
        ASSERT_TRUE(captured) << captured.error();
        ASSERT_EQ(f.screen.copied.size(), 1u);
        EXPECT_EQ(f.screen.copied[0], c.copied);
        EXPECT_FALSE(captured->pages);
    }
}

// The cursor at x = 120 lies in B, which covers 100 to 149. The monitor chosen for the native copy
// is reused by the fallback, so a single listing serves both routes, unlike the capture by index.
TEST_F(ScreenCaptureTest, CursorMonitorFallsBackToTheSameMonitorWithoutListingAgain) {
    fake.screen.copy_error = "no copy";
    fake.screen.monitor_list = {{"A", 0, 0, 100, 100, true}, {"B", 100, 0, 50, 50, false}};
    fake.screen.cursor = platform::ScreenPoint{120, 10};

    auto captured = capture_cursor_monitor(fake.context);

    ASSERT_TRUE(captured) << captured.error();
    EXPECT_EQ(captured->width, 50u);
    EXPECT_THAT(fake.windows.captured_monitors, ElementsAre("B"));
    EXPECT_EQ(fake.screen.monitor_calls, 1);
    EXPECT_THAT(fake.lines,
                ElementsAre("[capture/windows/native] falling back to the screen-capture library "
                            "for cursor-monitor capture: no copy",
                            HasSubstr("[capture/monitor/raw] monitor='B'")));
}

// Sorting by x would put C at index 1, so getting B shows that the list order is kept. Index 3 is
// one past the last entry.
TEST_F(ScreenCaptureTest, MonitorByIndexCountsFromZeroInListOrder) {
    fake.screen.monitor_list = {{"A", 500, 0, 100, 100, true},
                                {"B", -300, 0, 300, 200, false},
                                {"C", 0, 0, 500, 100, false}};

    auto captured = capture_monitor_image(fake.context, 1);

    ASSERT_TRUE(captured) << captured.error();
    ASSERT_EQ(fake.screen.copied.size(), 1u);
    EXPECT_EQ(fake.screen.copied[0], (platform::ScreenRect{-300, 0, 300, 200}));

    auto missing = capture_monitor_image(fake.context, 3);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Monitor 3 not found");
}

// The fallback lists the monitors again and applies the index to the new list, so B2 at 80x60 is
// captured, not the B whose native copy failed. If the new list is too short, the index is
// reported as not found in place of the copy error.
TEST_F(ScreenCaptureTest, MonitorByIndexFallbackUsesAFreshList) {
    const std::vector<platform::Monitor> before = {{"A", 0, 0, 100, 100, true},
                                                   {"B", 100, 0, 100, 100, false}};
    const std::vector<platform::Monitor> after = {{"A", 0, 0, 100, 100, true},
                                                  {"B2", 100, 0, 80, 60, false}};
    fake.screen.copy_error = "no copy";
    fake.screen.list_monitors = [&](int call) { return call == 1 ? before : after; };

    auto captured = capture_monitor_image(fake.context, 1);

    ASSERT_TRUE(captured) << captured.error();
    EXPECT_THAT(fake.windows.captured_monitors, ElementsAre("B2"));
    EXPECT_EQ(captured->width, 80u);
    EXPECT_THAT(fake.lines.front(), HasSubstr("for monitor capture: no copy"));

    // A separate platform starts with its own listing count, so the first-call branch is taken
    // again.
    testing::FakeCapturePlatform shrinking;
    shrinking.screen.copy_error = "no copy";
    shrinking.screen.list_monitors = [&](int call) {
        return call == 1 ? before : std::vector<platform::Monitor>{before[0]};
    };
    auto gone = capture_monitor_image(shrinking.context, 1);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "Monitor 1 not found");
}

TEST_F(ScreenCaptureTest, MonitorPathFailuresNameTheirCause) {
    fake.screen.list_monitors = [](int) { return fail("x"); };
    EXPECT_EQ(capture_cursor_monitor(fake.context).error(), "Failed to get monitors: x");
    EXPECT_EQ(capture_monitor_image(fake.context, 0).error(), "Failed to get monitors: x");

    // Without the hook the fake answers from monitor_list, which is still empty here. The cursor
    // route has a text of its own for that; the index route just finds no entry 0.
    fake.screen.list_monitors = nullptr;
    EXPECT_EQ(capture_cursor_monitor(fake.context).error(), "No monitors found");
    EXPECT_EQ(capture_monitor_image(fake.context, 0).error(), "Monitor 0 not found");

    fake.screen.monitor_list = {{"FLAT", 0, 0, 100, 0, true}};
    EXPECT_EQ(capture_cursor_monitor(fake.context).error(), "Invalid region size");
    EXPECT_EQ(capture_monitor_image(fake.context, 0).error(), "Invalid region size");

    fake.screen.monitor_list = {{"A", 0, 0, 100, 100, true}};
    fake.screen.copy_error = "no copy";
    // Both routes fail now, and the error returned is the fallback's, not the copy's.
    fake.windows.capture_error = "gone";
    EXPECT_EQ(capture_cursor_monitor(fake.context).error(), "Failed to capture monitor: gone");
    EXPECT_EQ(capture_monitor_image(fake.context, 0).error(), "Failed to capture monitor: gone");
}

TEST_F(ScreenCaptureTest, WindowCaptureFindsEveryListedWindowAndNamesFailures) {
    fake.windows.window_list = {{7, "", 0, 0, 10, 10, true}, {42, "Editor", 0, 0, 800, 600, false}};
    fake.windows.capture_cost = 4ms;

    auto captured = capture_window_image(fake.context, 7);  // minimized and untitled

    ASSERT_TRUE(captured) << captured.error();
    EXPECT_EQ(captured->width, 80u);
    EXPECT_FALSE(captured->pages);
    EXPECT_THAT(fake.windows.captured_windows, ElementsAre(7u));
    EXPECT_THAT(fake.lines,
                ElementsAre("[capture/window/raw] id=7 capture=4ms total=4ms size=80x60"));

    // The id is above the signed 32-bit maximum, so it must be printed as unsigned; a signed
    // conversion would show -294967296.
    EXPECT_EQ(capture_window_image(fake.context, 4000000000u).error(),
              "Window 4000000000 not found");
    fake.windows.capture_error = "unmapped";
    EXPECT_EQ(capture_window_image(fake.context, 42).error(), "Failed to capture window: unmapped");
    // capture_error is still set, but windows are listed before the capture is tried, so the
    // enumeration error is the one returned.
    fake.windows.windows_error = "no wm";
    EXPECT_EQ(capture_window_image(fake.context, 42).error(), "Failed to enumerate windows: no wm");
}

}  // namespace
}  // namespace tarn::capture
