#include "overlay/selection_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/base64.h"
#include "base/png_codec.h"
#include "base/strict_png.h"
#include "fake_platform.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_host.h"
#include "overlay/overlay_screenshot.h"
#include "overlay/session_end.h"
#include "overlay/waiting_start.h"
#include "strict_bmp.h"

namespace tarn::overlay {
namespace {

using ::testing::Contains;

namespace fs = std::filesystem;

struct Rig {
    Rig() {
        platform.screen.monitor_list = {{"left", 0, 0, 1920, 1080, true},
                                        {"right", 1920, 0, 1280, 1024, false}};
        char pattern[] = "/tmp/tarn-overlay-test-XXXXXX";
        folder = ::mkdtemp(pattern);
        surfaces.screen =
            [this](const fakes::FakeOverlaySurfaces::Place& p) -> Result<base::RgbaImage> {
            auto copied = platform.screen.copy_rect({p.x, p.y, p.width, p.height});
            if (!copied) return std::move(copied).take_error();
            return base::RgbaImage{copied->width, copied->height, std::move(copied->rgba)};
        };
    }
    ~Rig() { fs::remove_all(folder); }
    SessionDeps deps() {
        return {state,
                windows,
                surfaces,
                events,
                platform.screen,
                sleeper,
                [this](const std::string& line) { lines.push_back(line); },
                [this] { ++main_window_prepared; },
                [this] { ++main_window_shown; },
                [this]() -> Result<fs::path> {
                    if (folder_error) return fail(*folder_error);
                    return folder;
                }};
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(folder))
            names.push_back(item.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> visible_overlays() {
        std::vector<std::string> shown;
        for (const auto& [label, window] : windows.windows) {
            if (window.visible && is_overlay_window_label(label)) shown.push_back(label);
        }
        return shown;
    }
    SelectionState state;
    fakes::FakeWindows windows;
    fakes::FakeOverlaySurfaces surfaces;
    fakes::FakeEvents events;
    capture::testing::FakeCapturePlatform platform;
    base::FakeSleeper sleeper;
    fs::path folder;
    std::optional<std::string> folder_error;
    std::vector<std::string> lines;
    int main_window_prepared = 0;
    int main_window_shown = 0;
};

struct CountingHover final : HoverDetection {
    void start(uint64_t session) override { sessions.push_back(session); }
    std::vector<uint64_t> sessions;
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

// The hotkey pressed again while its session runs: the main window that session's picture shows
// is not got ready for a capture (hidden) from under it; the start after the end gets it ready.
TEST(SelectionSession, AStartDuringASessionLeavesTheMainWindowAsItIs) {
    for (const bool scrolling : {true, false}) {
        SCOPED_TRACE(scrolling ? "scrolling" : "region");
        Rig rig;
        const auto start = [&] {
            return scrolling ? start_scrolling_selection(rig.deps())
                             : start_region_selection(rig.deps());
        };
        ASSERT_TRUE(start().ok());
        ASSERT_EQ(rig.main_window_prepared, 1);
        ASSERT_TRUE(start().ok());
        EXPECT_EQ(rig.main_window_prepared, 1);
        EXPECT_EQ(rig.main_window_shown, 0);
        ASSERT_TRUE(
            end_selector_session(rig.state, rig.windows, rig.surfaces, [](const std::string&) {
            }).ok());
        ASSERT_TRUE(start().ok());
        EXPECT_EQ(rig.main_window_prepared, 2);
    }
}

TEST(SelectionSession, TheEndClosesEverythingAndTheNextSessionIsNumberedTwoOn) {
    Rig rig;
    ASSERT_TRUE(open_region_overlay(rig.deps(), true).ok());
    EXPECT_EQ(rig.state.session_counter, 1u);
    ASSERT_TRUE(
        end_selector_session(rig.state, rig.windows, rig.surfaces, [](const std::string&) {}).ok());
    // The windows stay for the next session: hidden, without their pictures, with fresh pages.
    EXPECT_TRUE(rig.visible_overlays().empty());
    EXPECT_EQ(rig.surfaces.backdrops["overlay-1"], nullptr);
    EXPECT_EQ(rig.surfaces.renewed["overlay"], 1);
    EXPECT_FALSE(overlays_active(rig.state));
    EXPECT_EQ(get_overlay_mode(rig.state).value(), "region");
    EXPECT_EQ(get_overlay_screenshot(rig.state, "overlay").error(),
              "No overlay metadata available for overlay");
    EXPECT_FALSE(claim_session_publish(rig.state).value());

    // The end advanced the number as well; no leftover overlay means no wait.
    ASSERT_TRUE(open_region_overlay(rig.deps(), true).ok());
    EXPECT_EQ(rig.state.session_counter, 3u);
    EXPECT_TRUE(rig.sleeper.sleeps.empty());

    // Overlays left shown without an end are hidden first, then the start waits 90 ms.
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
                Contains("[selector/session 3] phase=screenshot_capture_failed error=no picture"));
    EXPECT_FALSE(selector_session_active(rig.state).value()) << "a new start can succeed";
    rig.platform.screen.copy_error.reset();
    EXPECT_TRUE(open_region_overlay(rig.deps(), true).ok());
}

std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SelectionSession, ALateCloseForAnEndedSessionLeavesTheNextOneRunning) {
    Rig rig;
    const auto quiet = [](const std::string&) {};
    const auto end = [&] {
        return end_selector_session(rig.state, rig.windows, rig.surfaces, quiet);
    };
    ASSERT_TRUE(open_region_overlay(rig.deps(), false).ok());
    const uint64_t first = rig.state.session_counter;
    // Escape: the overlay's own close ends it.
    ASSERT_TRUE(close_selector_session(rig.state, first, end, quiet).ok());
    ASSERT_TRUE(open_region_overlay(rig.deps(), false).ok());
    const uint64_t second = rig.state.session_counter;
    EXPECT_EQ(get_overlay_window_info(rig.state, "overlay").value()["sessionId"], second);
    // The main page's close for the cancelled one comes in after the hotkey opened the next.
    ASSERT_TRUE(close_selector_session(rig.state, first, end, quiet).ok());
    EXPECT_TRUE(overlays_active(rig.state));
    EXPECT_EQ(rig.visible_overlays().size(), 2u);
    // A close for it ends it, and so does one that names no session.
    ASSERT_TRUE(close_selector_session(rig.state, second, end, quiet).ok());
    EXPECT_FALSE(overlays_active(rig.state));
    ASSERT_TRUE(open_region_overlay(rig.deps(), false).ok());
    ASSERT_TRUE(close_selector_session(rig.state, std::nullopt, end, quiet).ok());
    EXPECT_FALSE(overlays_active(rig.state));
}

TEST(RegionSession, EachMonitorIsFrozenShownAndWrittenBeforeThePagesAreTold) {
    Rig rig;
    ASSERT_TRUE(start_region_selection(rig.deps()).ok());
    EXPECT_EQ(rig.main_window_prepared, 1);
    EXPECT_EQ(rig.main_window_shown, 0);
    // Each overlay lies exactly on its monitor, over that monitor's own capture.
    EXPECT_EQ(rig.surfaces.places["overlay-1"],
              (fakes::FakeOverlaySurfaces::Place{1920, 0, 1280, 1024}));
    EXPECT_EQ(rig.visible_overlays(), (std::vector<std::string>{"overlay", "overlay-1"}));
    // The first has the keyboard before the second can be pressed: a focus given later would
    // take the keys from the overlay the user pressed.
    const auto& calls = rig.windows.calls;
    const auto at = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    EXPECT_LT(at("show overlay"), at("set_focus overlay"));
    EXPECT_LT(at("set_focus overlay"), at("show overlay-1"));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "set_focus overlay"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "show overlay-1"), 1);
    // Frozen by the display, each monitor once, before any overlay showed.
    EXPECT_EQ(rig.surfaces.frozen["overlay"],
              (fakes::FakeOverlaySurfaces::Place{0, 0, 1920, 1080}));
    EXPECT_EQ(rig.surfaces.frozen["overlay-1"],
              (fakes::FakeOverlaySurfaces::Place{1920, 0, 1280, 1024}));
    const auto& backdrop = *rig.surfaces.backdrops["overlay-1"];
    ASSERT_EQ(backdrop.width, 1280u);
    EXPECT_EQ(capture::testing::pixel_at(backdrop.rgba, 1280, 9, 1023),
              capture::testing::desktop_colour(1929, 1023));
    // The page's file is the same picture, read back strictly.
    EXPECT_EQ(rig.files(),
              (std::vector<std::string>{"overlay-1-overlay-1.bmp", "overlay-1-overlay.bmp"}));
    auto shot = get_overlay_screenshot(rig.state, "overlay-1");
    ASSERT_TRUE(shot.ok()) << shot.error();
    EXPECT_EQ((*shot)["imagePath"], (rig.folder / "overlay-1-overlay-1.bmp").string());
    EXPECT_EQ((*shot)["nativeBackground"], true);
    EXPECT_EQ((*shot)["offsetX"], 1920);
    auto file = testing::read_bmp_strictly(read_file(rig.folder / "overlay-1-overlay-1.bmp"));
    ASSERT_TRUE(file.ok()) << file.error();
    for (size_t i = 0; i < file->rgba.size(); ++i) ASSERT_EQ(file->rgba[i], backdrop.rgba[i]);
    EXPECT_EQ(fs::status(rig.folder / "overlay-1-overlay.bmp").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(rig.events.emitted.size(), 2u);
    EXPECT_EQ(rig.events.emitted[0].first, "overlay-screenshot-ready");

    // The end removes the files.
    ASSERT_TRUE(
        end_selector_session(rig.state, rig.windows, rig.surfaces, [](const std::string&) {}).ok());
    EXPECT_TRUE(rig.files().empty());
}

TEST(RegionSession, AFailedStartLeavesNoSessionOverlayOrFileAndBringsTheMainWindowBack) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> arrange;
        std::string error;
    };
    const Case cases[] = {
        {"no monitors", [](Rig& r) { r.platform.screen.monitor_list.clear(); },
         "No monitors found"},
        {"a monitor cannot be frozen", [](Rig& r) { r.platform.screen.copy_error = "no picture"; },
         "Failed to configure overlay window overlay: no picture"},
        {"a frozen picture cannot be read back",
         [](Rig& r) { r.surfaces.refuse_read.insert("overlay-1"); }, "unreadable overlay-1"},
        {"a monitor without size", [](Rig& r) { r.platform.screen.monitor_list[1].width = 0; },
         "Invalid region size"},
        {"an overlay cannot be placed", [](Rig& r) { r.surfaces.refuse.insert("overlay-1"); },
         "Failed to configure overlay window overlay-1: refused for overlay-1"},
        {"no picture folder", [](Rig& r) { r.folder_error = "not private"; },
         "Failed to create overlay BMP directory tarn-screenshot-captures: not private"},
        // The second file's name is taken by a folder; the first file, written already, goes too.
        {"a picture file cannot be made",
         [](Rig& r) { fs::create_directories(r.folder / "overlay-1-overlay-1.bmp/taken"); },
         "Failed to create overlay BMP "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.arrange(rig);
        auto started = start_region_selection(rig.deps());
        fs::remove_all(rig.folder / "overlay-1-overlay-1.bmp");
        ASSERT_FALSE(started.ok());
        EXPECT_EQ(started.error().substr(0, c.error.size()), c.error);
        EXPECT_FALSE(selector_session_active(rig.state).value());
        EXPECT_FALSE(overlays_active(rig.state));
        EXPECT_TRUE(rig.visible_overlays().empty());
        EXPECT_TRUE(rig.files().empty());
        EXPECT_EQ(rig.main_window_shown, 1);
        // And the next start works.
        rig.platform.screen.monitor_list = {{"only", 0, 0, 64, 48, true}};
        rig.platform.screen.copy_error.reset();
        rig.surfaces.refuse.clear();
        rig.surfaces.refuse_read.clear();
        rig.folder_error.reset();
        EXPECT_TRUE(start_region_selection(rig.deps()).ok());
    }
}

// An Escape while the overlays come up ends the session before its start has read the pictures
// back: the start ends quietly, with no failure to tell and no second show of the main window.
TEST(RegionSession, AStartWhoseSessionEndedMeanwhileIsNoFailure) {
    Rig rig;
    bool ended = false;
    rig.surfaces.before_read = [&](const std::string& label) {
        if (ended || label != "overlay-1") return;
        ended = true;
        EXPECT_TRUE(cancel_before_page_ready(rig.deps(), "overlay"));
    };
    EXPECT_TRUE(start_region_selection(rig.deps()).ok());
    EXPECT_TRUE(ended);
    EXPECT_EQ(rig.main_window_shown, 1);
    EXPECT_FALSE(selector_session_active(rig.state).value());
    EXPECT_TRUE(rig.visible_overlays().empty());
    EXPECT_TRUE(rig.files().empty());
    EXPECT_THAT(rig.lines, Contains("[selector/session 1] ended while starting: no picture for "
                                    "overlay-1"));
    // The next start works.
    EXPECT_TRUE(start_region_selection(rig.deps()).ok());
    EXPECT_EQ(rig.visible_overlays().size(), 2u);
}

// Starts a second session from inside the first one's monitor list, as a second hotkey press
// handled on another thread at that moment would.
TEST(RegionSession, TwoStartsAtOnceStartOneSession) {
    Rig rig;
    Status nested = fail("not run");
    rig.platform.screen.list_monitors = [&](int call) -> Result<std::vector<platform::Monitor>> {
        if (call == 1) nested = open_region_overlay(rig.deps(), false);
        return rig.platform.screen.monitor_list;
    };
    ASSERT_TRUE(open_region_overlay(rig.deps(), false).ok());
    EXPECT_TRUE(nested.ok());
    EXPECT_EQ(rig.state.session_counter, 1u);
    EXPECT_EQ(rig.platform.screen.monitor_calls, 1);
    EXPECT_THAT(rig.lines, Contains("[selector/start] ignoring duplicate selector start while a "
                                    "session is already active"));
}

// A page's word that it draws the picture itself reaches its window only for the session open and
// a window of that session: a late word of an ended session must not hide a new session's picture.
TEST(RegionSession, APageCoversItsWindowOnlyForTheSessionOpen) {
    Rig rig;
    ASSERT_TRUE(overlay_picture_drawn(rig.state, "overlay", 1, rig.surfaces).ok());
    EXPECT_TRUE(rig.surfaces.covered.empty()) << "no session is open";
    ASSERT_TRUE(open_region_overlay(rig.deps(), false).ok());
    const uint64_t open = rig.state.session_counter;
    for (const auto& [label, session] : std::vector<std::pair<std::string, uint64_t>>{
             {"overlay", open - 1}, {"overlay", open + 1}, {"main", open}, {"overlay-7", open}}) {
        ASSERT_TRUE(overlay_picture_drawn(rig.state, label, session, rig.surfaces).ok());
    }
    EXPECT_TRUE(rig.surfaces.covered.empty());
    ASSERT_TRUE(overlay_picture_drawn(rig.state, "overlay-1", open, rig.surfaces).ok());
    EXPECT_EQ(rig.surfaces.covered, (std::map<std::string, int>{{"overlay-1", 1}}));
    rig.surfaces.refuse.insert("overlay");
    EXPECT_EQ(overlay_picture_drawn(rig.state, "overlay", open, rig.surfaces).error(),
              "refused for overlay");
}

// The main loop's later work, run when the test says so.
struct LaterWork {
    RunLater run_later() {
        return [this](std::chrono::milliseconds delay, std::function<void()> fn) {
            delays.push_back(delay);
            queued.push_back(std::move(fn));
        };
    }
    void run_all() {
        auto due = std::move(queued);
        queued.clear();
        for (auto& fn : due) fn();
    }
    std::vector<std::chrono::milliseconds> delays;
    std::vector<std::function<void()>> queued;
};

// A region start during a session is ignored, with one exception: pressed while the quick
// editor's Copy hands the picture over, it begins once the session has ended soon after. An
// Escape, a close or a scrolling session's end never brings a refused start back.
TEST(RegionSession, OnlyAStartDuringACopyHandOverWaitsForTheSessionsEnd) {
    using std::chrono::milliseconds;
    const auto enabled = [] { return false; };
    struct Case {
        const char* name;
        bool scrolling_session;
        // Marks made before the second start: {handing over, for the open session}.
        std::vector<std::pair<bool, bool>> marks;
        bool scrolling_start;
        milliseconds ended_after;
        bool kept;
        bool begins;
    };
    const Case cases[] = {
        {"an Escape after a second press", false, {}, false, milliseconds(200), false, false},
        {"a Copy handing over", false, {{true, true}}, false, milliseconds(200), true, true},
        {"the end just inside the window",
         false,
         {{true, true}},
         false,
         kWaitingStartWindow,
         true,
         true},
        {"the end too late",
         false,
         {{true, true}},
         false,
         kWaitingStartWindow + milliseconds(1),
         true,
         false},
        {"a Copy that failed",
         false,
         {{true, true}, {false, true}},
         false,
         milliseconds(200),
         false,
         false},
        {"a mark for another session",
         false,
         {{true, false}},
         false,
         milliseconds(200),
         false,
         false},
        {"a scrolling start during a Copy",
         false,
         {{true, true}},
         true,
         milliseconds(200),
         false,
         false},
        {"a scrolling session, which has no Copy",
         true,
         {{true, true}},
         false,
         milliseconds(200),
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        NoHoverDetection no_hover;
        LaterWork later;
        ASSERT_TRUE(open_region_overlay(rig.deps(), c.scrolling_session).ok());
        ASSERT_TRUE(
            overlay_window_ready(rig.state, "overlay", rig.surfaces, enabled, no_hover, {}).ok());
        ASSERT_TRUE(
            overlay_window_ready(rig.state, "overlay-1", rig.surfaces, enabled, no_hover, {}).ok());
        const uint64_t number = rig.state.session_counter;
        for (const auto& [handing_over, ours] : c.marks) {
            ASSERT_TRUE(
                set_overlay_copy_handing_over(rig.state, ours ? number : number + 1, handing_over)
                    .ok());
        }
        const auto pressed = std::chrono::steady_clock::now();
        ASSERT_TRUE(open_region_overlay(rig.deps(), c.scrolling_start).ok());
        EXPECT_EQ(rig.state.session_counter, number) << "a second session began";
        EXPECT_EQ(rig.lines.back(),
                  c.kept ? "[selector/start] a session is still active; this region start is "
                           "taken if it ends within the next moments"
                         : "[selector/start] ignoring duplicate selector start while a session "
                           "is already active");

        ASSERT_TRUE(
            end_selector_session(rig.state, rig.windows, rig.surfaces, [](const std::string&) {
            }).ok());
        int starts = 0;
        std::vector<std::string> lines;
        const auto begin = [&] {
            begin_waiting_start(
                rig.state, pressed + c.ended_after, later.run_later(),
                [&]() -> Status {
                    ++starts;
                    return fail("no monitors");
                },
                [&](const std::string& line) { lines.push_back(line); });
        };
        begin();
        later.run_all();
        EXPECT_EQ(starts, c.begins ? 1 : 0);
        if (c.begins) {
            EXPECT_EQ(later.delays, (std::vector<milliseconds>{kWaitingStartDelay}));
            EXPECT_EQ(lines, (std::vector<std::string>{
                                 "[selector/start] starting the region start that waited",
                                 "[selector/start] the region start that waited failed: no "
                                 "monitors"}));
        }
        // Begun once at most, whatever ends next.
        begin();
        later.run_all();
        EXPECT_EQ(starts, c.begins ? 1 : 0);
    }
}

// The mark belongs to its session: the next one starts without it.
TEST(RegionSession, ACopyMarkEndsWithItsSession) {
    Rig rig;
    ASSERT_TRUE(set_overlay_copy_handing_over(rig.state, std::nullopt, true).ok())
        << "no session is open: nothing to mark";
    ASSERT_TRUE(open_region_overlay(rig.deps(), false).ok());
    ASSERT_TRUE(set_overlay_copy_handing_over(rig.state, std::nullopt, true).ok());
    EXPECT_TRUE((*rig.state.session.lock())->value().copy_handing_over);
    ASSERT_TRUE(
        end_selector_session(rig.state, rig.windows, rig.surfaces, [](const std::string&) {}).ok());
    ASSERT_TRUE(open_region_overlay(rig.deps(), false).ok());
    EXPECT_FALSE((*rig.state.session.lock())->value().copy_handing_over);
}

TEST(RegionSession, HoverDetectionWaitsForEveryExpectedOverlay) {
    Rig rig;
    ASSERT_TRUE(open_region_overlay(rig.deps(), false).ok());
    CountingHover hover;
    int settings_reads = 0;
    const auto enabled = [&] {
        ++settings_reads;
        return true;
    };
    const auto log = [&](const std::string& line) { rig.lines.push_back(line); };
    const auto ready_lines = [&] {
        return std::count(rig.lines.begin(), rig.lines.end(),
                          "[selector/session 1] every overlay is ready");
    };
    // Twice the same page, and a window outside the session: neither stands in for overlay-1.
    for (const char* label : {"overlay", "overlay", "overlay-7"}) {
        ASSERT_TRUE(overlay_window_ready(rig.state, label, rig.surfaces, enabled, hover, log).ok());
    }
    EXPECT_TRUE(hover.sessions.empty());
    EXPECT_EQ(ready_lines(), 0);
    // The set is complete once, whatever reports after it.
    for (const char* label : {"overlay-1", "overlay-1", "overlay", "overlay-8"}) {
        ASSERT_TRUE(overlay_window_ready(rig.state, label, rig.surfaces, enabled, hover, log).ok());
    }
    EXPECT_EQ(hover.sessions, (std::vector<uint64_t>{1}));
    EXPECT_EQ(settings_reads, 1);
    EXPECT_EQ(ready_lines(), 1);
    // Each report hands the window's held input to its page.
    EXPECT_EQ(rig.surfaces.released["overlay-1"], 2);

    // Detection switched off: the session is marked, nothing starts, nothing is asked again.
    Rig off;
    ASSERT_TRUE(open_region_overlay(off.deps(), false).ok());
    for (const char* label : {"overlay", "overlay-1", "overlay"}) {
        ASSERT_TRUE(
            overlay_window_ready(off.state, label, off.surfaces, [] { return false; }, hover, {})
                .ok());
    }
    EXPECT_EQ(hover.sessions.size(), 1u);
}

// A page renewed just before the start loads while the pictures freeze and reports before its
// window shows; showing holds the window's input again, and that page reports no more.
TEST(RegionSession, APageReadyBeforeItsWindowShowsTakesTheInputOnceShown) {
    Rig rig;
    CountingHover hover;
    const auto freeze = rig.surfaces.screen;
    rig.surfaces.screen = [&](const fakes::FakeOverlaySurfaces::Place& place) {
        if (place.x > 0) {
            EXPECT_TRUE(overlay_window_ready(rig.state, "overlay-1", rig.surfaces,
                                             [] { return false; }, hover, {})
                            .ok());
        }
        return freeze(place);
    };
    std::map<std::string, std::vector<bool>> shown_at_release;
    rig.surfaces.on_release = [&](const std::string& label) {
        shown_at_release[label].push_back(rig.windows.windows[label].visible);
    };
    ASSERT_TRUE(open_region_overlay(rig.deps(), false).ok());
    ASSERT_EQ(rig.visible_overlays().size(), 2u);
    ASSERT_FALSE(shown_at_release["overlay-1"].empty());
    EXPECT_TRUE(shown_at_release["overlay-1"].back())
        << "its input was last let go before the show";
    // A page that has not reported keeps its window's input held.
    EXPECT_EQ(rig.surfaces.released.count("overlay"), 0u);
}

TEST(RegionSession, EscapeBeforeAPageIsReadyCancelsFromTheWindowOnlyThen) {
    Rig rig;
    CountingHover hover;
    const auto enabled = [] { return false; };
    const auto cancel = [&](const std::string& label) {
        return cancel_before_page_ready(rig.deps(), label);
    };
    // No session: the key is left to whoever has it.
    EXPECT_FALSE(cancel("overlay"));

    ASSERT_TRUE(open_region_overlay(rig.deps(), false).ok());
    ASSERT_TRUE(overlay_window_ready(rig.state, "overlay", rig.surfaces, enabled, hover, {}).ok());
    rig.events.emitted.clear();
    // A ready page answers its own keys (its text form takes Escape first); a window outside the
    // session has no say.
    EXPECT_FALSE(cancel("overlay"));
    EXPECT_FALSE(cancel("overlay-7"));
    EXPECT_TRUE(rig.events.emitted.empty());
    EXPECT_EQ(rig.visible_overlays().size(), 2u);

    // overlay-1's page never came up: its window ends the session as the page would.
    EXPECT_TRUE(cancel("overlay-1"));
    ASSERT_EQ(rig.events.emitted.size(), 1u);
    EXPECT_EQ(rig.events.emitted[0].first, "region-cancelled");
    // The window shows the main window itself; a restore by the page as well would come late.
    EXPECT_EQ(rig.events.emitted[0].second,
              (base::Json{{"sessionId", 1}, {"restoreMainWindow", false}}));
    EXPECT_TRUE(rig.visible_overlays().empty());
    EXPECT_TRUE(rig.files().empty());
    EXPECT_EQ(rig.main_window_shown, 1);
    EXPECT_FALSE(cancel("overlay-1"));
    // The next session starts.
    ASSERT_TRUE(open_region_overlay(rig.deps(), false).ok());
    EXPECT_EQ(rig.visible_overlays().size(), 2u);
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
    NoHoverDetection no_hover;
    const auto enabled = [] { return true; };
    EXPECT_EQ(
        overlay_window_ready(rig.state, "overlay", rig.surfaces, enabled, no_hover, {}).error(),
        "No active selector session");
    ASSERT_TRUE(open_region_overlay(rig.deps(), true).ok());
    CountingHover hover;
    const auto log = [&](const std::string& line) { rig.lines.push_back(line); };
    ASSERT_TRUE(overlay_window_ready(rig.state, "overlay", rig.surfaces, enabled, hover, log).ok());
    ASSERT_TRUE(
        overlay_window_ready(rig.state, "overlay-1", rig.surfaces, enabled, hover, log).ok());
    EXPECT_TRUE(hover.sessions.empty()) << "a scrolling session never starts hover detection";
    EXPECT_THAT(rig.lines, Contains("[selector/session 1] every overlay is ready"));
    {
        auto session = rig.state.session.lock();
        ASSERT_TRUE(session.ok());
        EXPECT_EQ((**session)->phase, "overlay_ready");
    }

    auto info = get_overlay_window_info(rig.state, "overlay-1");
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(
        info->dump(),
        R"({"height":1024,"screenOffsetX":1920,"screenOffsetY":0,"sessionId":1,"width":1280})");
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
