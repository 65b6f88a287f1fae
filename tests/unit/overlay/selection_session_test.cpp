#include "overlay/selection_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/png_codec.h"
#include "base/strict_png.h"
#include "fake_platform.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_host.h"
#include "overlay/overlay_screenshot.h"
#include "overlay/session_end.h"

namespace tarn::overlay {
namespace {

using ::testing::Contains;

struct Rig {
    Rig() {
        platform.screen.monitor_list = {{"left", 0, 0, 1920, 1080, true},
                                        {"right", 1920, 0, 1280, 1024, false}};
    }
    SessionDeps deps() {
        return {state,
                windows,
                events,
                platform.screen,
                sleeper,
                [this](const std::string& line) { lines.push_back(line); },
                [this] { ++main_window_prepared; },
                {}};
    }
    SelectionState state;
    fakes::FakeWindows windows;
    fakes::FakeEvents events;
    capture::testing::FakeCapturePlatform platform;
    base::FakeSleeper sleeper;
    std::vector<std::string> lines;
    int main_window_prepared = 0;
};

TEST(SelectionSession, AScrollingStartOpensOneOverlayPerMonitorAndTellsThePages) {
    Rig rig;
    ASSERT_TRUE(start_scrolling_selection(rig.deps()).ok());
    EXPECT_EQ(rig.main_window_prepared, 1);
    EXPECT_EQ(rig.windows.labels(), (std::vector<std::string>{"overlay", "overlay-1"}));
    EXPECT_TRUE(rig.windows.windows["overlay"].focused);
    EXPECT_EQ(get_overlay_mode(rig.state).value(), "scrolling");
    EXPECT_TRUE(overlays_active(rig.state));
    // One event per overlay, each with the session's number.
    ASSERT_EQ(rig.events.emitted.size(), 2u);
    for (const auto& [event, payload] : rig.events.emitted) {
        EXPECT_EQ(event, "overlay-screenshot-ready");
        EXPECT_EQ(payload, base::Json({{"sessionId", 1}}));
    }
    EXPECT_THAT(rig.lines, Contains("Monitor 0: \"left\" at (0, 0) size 1920x1080 [PRIMARY]"));
    EXPECT_THAT(rig.lines, Contains("Monitor 1: \"right\" at (1920, 0) size 1280x1024 "));
    EXPECT_THAT(rig.lines, Contains("Overlay overlay-1 => position(1920, 0) size(1280x1024)"));
    // The whole desktop was captured once, before any overlay existed.
    ASSERT_EQ(rig.platform.screen.copied.size(), 1u);
    EXPECT_EQ(rig.platform.screen.copied[0], (platform::ScreenRect{0, 0, 3200, 1080}));
}

TEST(SelectionSession, ASecondStartWhileOneRunsChangesNothing) {
    Rig rig;
    ASSERT_TRUE(open_region_overlay(rig.deps(), true).ok());
    const uint64_t number = rig.state.session_counter;
    rig.events.emitted.clear();
    ASSERT_TRUE(open_region_overlay(rig.deps(), true).ok());
    EXPECT_EQ(rig.state.session_counter, number);
    EXPECT_TRUE(rig.events.emitted.empty());
    EXPECT_THAT(rig.lines, Contains("[selector/start] ignoring duplicate selector start while a "
                                    "session is already active"));
}

TEST(SelectionSession, TheEndClosesEverythingAndTheNextSessionIsNumberedTwoOn) {
    Rig rig;
    ASSERT_TRUE(open_region_overlay(rig.deps(), true).ok());
    EXPECT_EQ(rig.state.session_counter, 1u);
    ASSERT_TRUE(end_selector_session(rig.state, rig.windows, [](const std::string&) {}).ok());
    EXPECT_TRUE(rig.windows.labels().empty());
    EXPECT_FALSE(overlays_active(rig.state));
    EXPECT_EQ(get_overlay_mode(rig.state).value(), "region");
    EXPECT_EQ(get_overlay_screenshot(rig.state, "overlay").error(),
              "No overlay metadata available for overlay");
    EXPECT_FALSE(claim_session_publish(rig.state).value());

    // The end advanced the number as well; no leftover overlay means no wait.
    ASSERT_TRUE(open_region_overlay(rig.deps(), true).ok());
    EXPECT_EQ(rig.state.session_counter, 3u);
    EXPECT_TRUE(rig.sleeper.sleeps.empty());

    // Overlays left over without an end are destroyed first, then the start waits 90 ms.
    {
        auto session = rig.state.session.lock();
        ASSERT_TRUE(session.ok());
        (*session)->reset();
    }
    ASSERT_TRUE(open_region_overlay(rig.deps(), true).ok());
    EXPECT_EQ(rig.sleeper.sleeps,
              (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(90)}));
    EXPECT_EQ(rig.windows.labels(), (std::vector<std::string>{"overlay", "overlay-1"}));
}

TEST(SelectionSession, FailuresBeforeAnyOverlayLeaveNoSessionBehind) {
    Rig rig;
    rig.platform.screen.monitor_list.clear();
    EXPECT_EQ(open_region_overlay(rig.deps(), true).error(), "No monitors found");
    rig.platform.screen.monitor_list = {{"only", 0, 0, 800, 600, true}};
    rig.platform.screen.copy_error = "no picture";
    EXPECT_EQ(open_region_overlay(rig.deps(), true).error(), "no picture");
    EXPECT_THAT(rig.lines,
                Contains("[selector/session 2] phase=screenshot_capture_failed error=no picture"));
    EXPECT_FALSE(selector_session_active(rig.state).value()) << "a new start can succeed";
    rig.platform.screen.copy_error.reset();
    EXPECT_TRUE(open_region_overlay(rig.deps(), true).ok());
    // Region sessions need their picture files, which this build does not write.
    Rig region;
    EXPECT_EQ(open_region_overlay(region.deps(), false).error(),
              "Region selection is not available in this build yet");
    EXPECT_TRUE(region.windows.labels().empty());
}

TEST(OverlayScreenshot, EachOverlayGetsItsOwnPartOfTheSessionCapture) {
    Rig rig;
    ASSERT_TRUE(open_region_overlay(rig.deps(), true).ok());
    auto right = get_overlay_screenshot(rig.state, "overlay-1");
    ASSERT_TRUE(right.ok()) << right.error();
    EXPECT_EQ((*right)["width"], 1280);
    EXPECT_EQ((*right)["height"], 1024);
    EXPECT_EQ((*right)["offsetX"], 1920);
    const std::string url = (*right)["dataUrl"];
    const std::string prefix = "data:image/png;base64,";
    ASSERT_EQ(url.rfind(prefix, 0), 0u);
    auto png = base::base64::decode(url.substr(prefix.size()));
    ASSERT_TRUE(png.ok());
    auto decoded = test::read_png_strictly(*png);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    // The box is only 1080 rows high; the right monitor's part holds what was captured.
    EXPECT_EQ(decoded->image.width, 1280u);
    EXPECT_EQ(decoded->image.height, 1024u);
    EXPECT_EQ(capture::testing::pixel_at(decoded->image.rgba, 1280, 5, 7),
              capture::testing::desktop_colour(1925, 7));

    EXPECT_EQ(get_overlay_screenshot(rig.state, "main").error(),
              "No overlay metadata available for main");
}

TEST(OverlayReadiness, ReadyCallsWindowInfoAndThePublishClaim) {
    Rig rig;
    EXPECT_EQ(overlay_window_ready(rig.state, "overlay", {}).error(), "No active selector session");
    ASSERT_TRUE(open_region_overlay(rig.deps(), true).ok());
    int hover_starts = 0;
    const auto start_hover = [&](uint64_t) { ++hover_starts; };
    ASSERT_TRUE(overlay_window_ready(rig.state, "overlay", start_hover).ok());
    ASSERT_TRUE(overlay_window_ready(rig.state, "overlay-1", start_hover).ok());
    EXPECT_EQ(hover_starts, 0) << "a scrolling session never starts hover detection";
    {
        auto session = rig.state.session.lock();
        ASSERT_TRUE(session.ok());
        EXPECT_EQ((**session)->phase, "overlay_ready");
    }

    auto info = get_overlay_window_info(rig.state, "overlay-1");
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->dump(),
              R"({"height":1024,"screenOffsetX":1920,"screenOffsetY":0,"width":1280})");
    EXPECT_EQ(get_overlay_window_info(rig.state, "overlay-7").error(),
              "No overlay metadata available for overlay-7");

    EXPECT_TRUE(claim_session_publish(rig.state).value());
    EXPECT_FALSE(claim_session_publish(rig.state).value());
}

TEST(OverlayReadiness, PausingHoverDetectionLeavesEveryOverlayTakingInput) {
    Rig rig;
    ASSERT_TRUE(open_region_overlay(rig.deps(), true).ok());
    rig.windows.windows["overlay"].ignore_cursor_events = true;
    set_overlay_hover_detection_paused(rig.state, rig.windows, true, [](const std::string&) {});
    EXPECT_TRUE(rig.state.hover_detection_paused);
    EXPECT_FALSE(rig.windows.windows["overlay"].ignore_cursor_events);
}

}  // namespace
}  // namespace tarn::overlay
