/*
 * Checks get_window_at_point, which returns a window as JSON or an error text. It asks the window
 * lookup first and, when that finds nothing, walks the platform's window list for the first entry
 * that holds the point and has an acceptable title. The two sources are separate fakes, so a test
 * fills just the one it wants to answer.
 */
#include "element_detection/window_at_point.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "fake_window_lookup.h"

namespace tarn::element_detection {
namespace {

// The deps refer back to this object through the log callback, so the Rig has to outlive them.
struct Rig {
    WindowAtPointDeps deps() {
        return {lookup, platform.context, SnapDebug{},
                [this](const std::string& line) { lines.push_back(line); }};
    }
    testing::FakeWindowLookup lookup;
    capture::testing::FakeCapturePlatform platform;
    std::vector<std::string> lines;
};

TEST(GetWindowAtPoint, AnswersTheWindowTheWindowManagerFinds) {
    Rig rig;
    rig.lookup.add(7, "Editor", {100, 50, 800, 600});
    rig.lookup.hit = 7;
    auto window = get_window_at_point(rig.deps(), 300, 300);
    ASSERT_TRUE(window.ok()) << window.error();
    EXPECT_EQ(window->dump(),
              R"({"height":600,"id":7,"title":"Editor","width":800,"x":100,"y":50})");
    EXPECT_THAT(rig.lines,
                ::testing::Contains("[snap/windows] get_window_at_point -> pid=1007 class='app' "
                                    "title='Editor' rect=(100, 50) 800x600"));
}

TEST(GetWindowAtPoint, FallsBackToTheFirstListedWindowWhoseTitleCounts) {
    Rig rig;  // the window manager finds nothing at all
    auto& list = rig.platform.windows.window_list;
    // Entries are tried in list order. The first has a blank title, the second is our own, and the
    // third spans x 0 to 300, which excludes 300. Terminal is the first to pass, and Browser,
    // which also holds the point, is not reached.
    list.push_back({1, "   ", 0, 0, 800, 600, false});
    list.push_back({2, "Tarn Screenshot", 0, 0, 800, 600, false});
    list.push_back({3, "Ends at the point", 0, 0, 300, 600, false});
    list.push_back({4, "Terminal", 0, 0, 800, 600, false});
    list.push_back({5, "Browser", 0, 0, 800, 600, false});
    auto window = get_window_at_point(rig.deps(), 300, 300);
    ASSERT_TRUE(window.ok()) << window.error();
    EXPECT_EQ((*window)["id"], 4);
    EXPECT_THAT(rig.lines, ::testing::Contains("Found window via fallback: Terminal at (0, 0)"));

    list.clear();
    window = get_window_at_point(rig.deps(), 300, 300);
    ASSERT_FALSE(window.ok());
    EXPECT_EQ(window.error(),
              "No window found at this position. You may have clicked on the desktop or outside "
              "all windows.");

    // A failed listing is reported with its cause, distinct from the message for a list that is
    // merely empty.
    rig.platform.windows.windows_error = "no window manager";
    window = get_window_at_point(rig.deps(), 300, 300);
    ASSERT_FALSE(window.ok());
    EXPECT_EQ(window.error(), "Failed to enumerate windows: no window manager");
}

// Blank titles are ignored, with the no-break space counting as blank, and so is our main window's
// title, unlike in is_ignored_window. "Desktop @ QRect" counts only at the start, "plasmashell"
// also inside a title, and "Plasma" is case-sensitive.
TEST(IsIgnoredWindowTitle, BlankOwnAndShellTitles) {
    struct Case {
        const char* title;
        bool ignored;
    } cases[] = {{"", true},
                 {" \t\u00a0", true},
                 {"Tarn Screenshot - Library", true},
                 {"  Region Selection", true},
                 {"Desktop @ QRect(0,0)", true},
                 {"My Desktop @ QRect", false},
                 {"Plasma", true},
                 {"plasma", false},
                 {"x plasmashell y", true},
                 {"Terminal", false}};
    for (const Case& c : cases) EXPECT_EQ(is_ignored_window_title(c.title), c.ignored) << c.title;
}

}  // namespace
}  // namespace tarn::element_detection
