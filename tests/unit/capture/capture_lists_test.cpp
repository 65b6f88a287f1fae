/*
 * Checks how monitors and windows are read from a fake platform, filtered and written as JSON. The
 * tests that go through the platform fill the fake's lists, call the list function with the fake's
 * context and compare the whole JSON text, so key order and number form count too. A later step in
 * a test changes one field of the fake and lists again, with the failing call last.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "capture/monitor_list.h"
#include "capture/window_list.h"
#include "fake_platform.h"

namespace tarn::capture {
namespace {

TEST(MonitorList, IdsFollowListOrderAndTheJsonKeysAreSorted) {
    testing::FakeCapturePlatform fake;
    // No id is given here: the 0, 1 and 2 in the JSON are positions in this list. The negative x
    // and y show that signs survive.
    fake.screen.monitor_list = {{"DP-1", 0, 0, 2560, 1440, true},
                                {"HDMI-1", -1920, 200, 1920, 1080, false},
                                {"eDP-1", 2560, -1080, 1920, 1080, false}};

    auto monitors = list_monitors(fake.context);

    ASSERT_TRUE(monitors) << monitors.error();
    EXPECT_EQ(
        monitors_json(*monitors).dump(),
        R"([{"height":1440,"id":0,"is_primary":true,"name":"DP-1","width":2560,"x":0,"y":0},)"
        R"({"height":1080,"id":1,"is_primary":false,"name":"HDMI-1","width":1920,"x":-1920,"y":200},)"
        R"({"height":1080,"id":2,"is_primary":false,"name":"eDP-1","width":1920,"x":2560,"y":-1080}])");
    EXPECT_EQ(monitors_json({}).dump(), "[]");

    // The hook takes the place of monitor_list, so the three monitors above no longer count.
    fake.screen.list_monitors = [](int) { return fail("no randr"); };
    EXPECT_EQ(list_monitors(fake.context).error(), "Failed to get monitors: no randr");
}

TEST(WindowList, KeepsVisibleTitledWindowsLargerThanFiftyPixels) {
    struct Case {
        platform::TopLevelWindow window;
        bool kept;
    };
    // Both sides must exceed 50: 51 by 51 stays, while 50 by 400 and 400 by 50 each fail on one
    // side. Position plays no part, so x -3000 is kept.
    const std::vector<Case> cases = {
        {{1, "Editor", 0, 0, 51, 51, false}, true},
        {{2, "Narrow", 0, 0, 50, 400, false}, false},
        {{3, "Flat", 0, 0, 400, 50, false}, false},
        {{4, "Minimized", 0, 0, 400, 400, true}, false},
        {{5, "", 0, 0, 400, 400, false}, false},
        {{6, "Off to the left", -3000, -20, 400, 400, false}, true},
    };
    std::vector<platform::TopLevelWindow> windows;
    std::vector<uint32_t> expected;
    for (const Case& c : cases) {
        windows.push_back(c.window);
        if (c.kept) expected.push_back(c.window.id);
    }

    std::vector<uint32_t> kept;
    for (const auto& entry : window_entries(windows)) kept.push_back(entry.id);
    EXPECT_EQ(kept, expected);
}

TEST(WindowList, JsonHasSortedKeysAndNoMinimizedFlag) {
    testing::FakeCapturePlatform fake;
    // This id is above 2147483647 and would turn negative in a signed 32-bit type.
    fake.windows.window_list = {{4000000000u, "Caf\xC3\xA9 \"menu\"", -8, -31, 1936, 1119, false},
                                {9, "tiny", 0, 0, 10, 10, false}};

    auto windows = list_windows(fake.context);

    ASSERT_TRUE(windows) << windows.error();
    EXPECT_EQ(
        windows_json(*windows).dump(),
        R"([{"height":1119,"id":4000000000,"title":"Café \"menu\"","width":1936,"x":-8,"y":-31}])");

    fake.windows.window_list = {{9, "tiny", 0, 0, 10, 10, false}};
    EXPECT_EQ(windows_json(*list_windows(fake.context)).dump(), "[]");

    // The fake looks at the error before its list, so the window left from the last step is not
    // returned.
    fake.windows.windows_error = "no window manager";
    EXPECT_EQ(list_windows(fake.context).error(), "Failed to enumerate windows: no window manager");
}

}  // namespace
}  // namespace tarn::capture
