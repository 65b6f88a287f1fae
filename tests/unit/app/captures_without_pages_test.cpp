/*
 * Checks what becomes of events meant for a page when there are no pages. Each test passes an
 * event name and a JSON payload to on_event_without_pages and then reads what the callbacks wrote
 * into the shared Seen. Captures are queued on a fake task runtime and happen only when the test
 * runs the tasks, while refusals and the remaining events are checked without running any.
 */
#include "app/captures_without_pages.h"

#include <gtest/gtest.h>

#include "fakes/fake_task_runtime.h"

namespace tarn::app {
namespace {

struct Seen {
    std::vector<std::string> captures;  // "mode copy restore"
    std::vector<std::string> boxes;     // "title: text"
    std::vector<std::string> out, err;
    int brought_back = 0;
};

class CapturesWithoutPagesTest : public ::testing::Test {
  protected:
    // The callbacks point at the fixture, so a task still queued writes into seen when it runs
    // later, and a fresh set can be built for each event.
    CapturesWithoutPagesDeps deps() {
        return {tasks,
                [this](const CaptureScreenArgs& a) -> Reply {
                    // Noted before a failure is returned, so a failing capture still counts as
                    // attempted. Copying without restoring reads "fullscreen copy stay".
                    seen.captures.push_back(a.mode + (a.copy_to_cb ? " copy" : " keep") +
                                            (a.restore_window ? " restore" : " stay"));
                    if (!capture_error.empty()) return fail(capture_error);
                    return std::string(R"({"width":1})");
                },
                [this] { ++seen.brought_back; },
                [this](const std::string& title, const std::string& text) {
                    seen.boxes.push_back(title + ": " + text);
                },
                [this](const std::string& line) { seen.out.push_back(line); },
                [this](const std::string& line) { seen.err.push_back(line); }};
    }

    fakes::FakeTaskRuntime tasks;
    Seen seen;
    std::string capture_error;
};

TEST_F(CapturesWithoutPagesTest, FullScreenAndMonitorAreTakenToTheClipboardOnATask) {
    for (const char* mode : {"fullscreen", "monitor"}) {
        SCOPED_TRACE(mode);
        seen = {};
        // dump puts the mode in quotes, since the payload is JSON text and not the bare word.
        on_event_without_pages(deps(), "shortcut-triggered", base::Json(mode).dump());
        // Not on the thread that asked, which may be the main loop's.
        EXPECT_TRUE(seen.captures.empty());
        // Exactly one on the second pass too, which counts on run_all having emptied the queue.
        ASSERT_EQ(tasks.tasks.size(), 1u);
        tasks.run_all();
        EXPECT_EQ(seen.captures, std::vector<std::string>{std::string(mode) + " copy stay"});
        EXPECT_EQ(seen.out,
                  std::vector<std::string>{"[capture/without-pages] the " + std::string(mode) +
                                           " capture went to the clipboard and the "
                                           "library's intake"});
        EXPECT_TRUE(seen.boxes.empty());
    }
}

TEST_F(CapturesWithoutPagesTest, AFailedCaptureSaysSoInABox) {
    capture_error = "no screen";
    on_event_without_pages(deps(), "shortcut-triggered", R"("monitor")");
    tasks.run_all();
    EXPECT_EQ(seen.boxes, std::vector<std::string>{"Capture failed: The monitor capture failed: "
                                                   "no screen"});
    EXPECT_EQ(seen.err, std::vector<std::string>{
                            "[capture/without-pages] the monitor capture failed: no screen"});
}

TEST_F(CapturesWithoutPagesTest, WhatNeedsAPageIsRefusedWithTheReason) {
    const struct {
        const char* event;
        const char* payload;
        const char* title;
    } cases[] = {
        {"shortcut-triggered", R"("region")", "Region capture"},
        {"shortcut-triggered", R"("window")", "Window capture"},
        {"shortcut-triggered", R"("scrolling")", "Scrolling capture"},
        {"tray-capture", "null", "New screenshot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        seen = {};
        on_event_without_pages(deps(), c.event, c.payload);
        EXPECT_TRUE(tasks.tasks.empty());
        EXPECT_TRUE(seen.captures.empty());
        // The first case reads "Region capture: Region capture failed: " and then the reason, as
        // the text repeats the box's title.
        EXPECT_EQ(seen.boxes, std::vector<std::string>{std::string(c.title) + ": " + c.title +
                                                       " failed: " + kCaptureNeedsPages});
        EXPECT_EQ(seen.err.size(), 1u);
    }
}

// A capture taken already asks for nothing but to bring back what it took off the screen (the
// main window and the box that says the pages stay closed), which no page will.
TEST_F(CapturesWithoutPagesTest, ACaptureTakenAlreadyAndACancelAskForNothing) {
    on_event_without_pages(deps(), "native-screenshot-captured", R"({"width":1})");
    on_event_without_pages(deps(), "region-cancelled", R"({"restoreMainWindow":true})");
    // A payload that does not parse must end without an exception, a box or a capture.
    on_event_without_pages(deps(), "shortcut-triggered", "not json");
    EXPECT_TRUE(tasks.tasks.empty());
    EXPECT_TRUE(seen.captures.empty());
    EXPECT_TRUE(seen.boxes.empty());
    // Both counts are totals over the three events, so a second event that wrote to out or brought
    // the window back would break them.
    EXPECT_EQ(seen.out.size(), 1u);
    EXPECT_EQ(seen.brought_back, 1);
}

}  // namespace
}  // namespace tarn::app
