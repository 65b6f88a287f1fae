/*
 * Checks what the running program does with the command line of a second launch. The argument list
 * either yields one capture event or brings the main window back, and the fakes record emits and
 * window calls, so a test can also assert that the other route was not taken.
 */
#include "app/second_instance.h"

#include <gtest/gtest.h>

#include "fakes/fake_host.h"

namespace tarn::app {
namespace {

TEST(SecondInstance, CaptureRequestBecomesAnEventAndLeavesTheWindowAlone) {
    fakes::FakeEvents events;
    fakes::FakeWindows windows;
    windows.windows["main"] = {false, true, false, false};
    // Both modes are given but a single event carrying "monitor" comes out, so the first flag
    // decides and the later "region" is dropped.
    on_second_instance(events, windows, {"tarn", "--capture=monitor", "--capture=region"});
    ASSERT_EQ(events.emitted.size(), 1u);
    EXPECT_EQ(events.emitted[0].first, "shortcut-triggered");
    EXPECT_EQ(events.emitted[0].second, "monitor");
    EXPECT_TRUE(windows.calls.empty());
}

TEST(SecondInstance, AnythingElseBringsTheMainWindowBack) {
    // The mode must match exactly: "Region" fails on its capital letter and an empty mode names
    // nothing, so both end like a launch without a flag.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"tarn"}, {"tarn", "--capture=Region"}, {"tarn", "--capture="}}) {
        fakes::FakeEvents events;
        fakes::FakeWindows windows;
        windows.windows["main"] = {false, true, false, false};
        on_second_instance(events, windows, args);
        EXPECT_TRUE(events.emitted.empty());
        EXPECT_EQ(windows.calls,
                  (std::vector<std::string>{"show main", "unminimize main", "set_focus main"}));
        EXPECT_TRUE(windows.windows["main"].visible);
    }
}

TEST(SecondInstance, MissingMainWindowAndFailedEmitAreHarmless) {
    fakes::FakeEvents events;
    fakes::FakeWindows windows;
    on_second_instance(events, windows, {"tarn"});
    EXPECT_TRUE(windows.calls.empty());
    events.fail_with = "no web view";
    on_second_instance(events, windows, {"tarn", "--capture=window"});
    EXPECT_TRUE(windows.calls.empty());
}

}  // namespace
}  // namespace tarn::app
