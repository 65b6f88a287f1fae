/*
 * Checks how a screen point is resolved to a top-level window. The window reported by the hit test
 * is tried first together with its root; if neither qualifies, the windows are enumerated from the
 * top down for one that holds the point. Overlays and shell surfaces are passed over by title,
 * class or shell flag, not by process. In the fake, windows added later with higher ids lie on
 * top, so the order of the add calls matters.
 */
#include "element_detection/top_level_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_window_lookup.h"

namespace tarn::element_detection {
namespace {

using testing::FakeWindowLookup;

// Collects debug output behind a switch. Both callbacks capture this, so the switch is read at the
// time of the call and the object has to outlive the SnapDebug it hands out.
struct DebugLines {
    bool on = false;
    std::vector<std::string> lines;
    SnapDebug debug() {
        return {[this] { return on; }, [this](const std::string& line) { lines.push_back(line); }};
    }
};

// Matching is case-sensitive. Some names count with other text around them, such as "Tarn Region
// Selection 2" or the class "XShellHandwritingCanvasY", but "Program Manager" has to be the whole
// title. The main window's title and an empty title are not ignored here.
TEST(IsIgnoredWindow, TitlesAndClassesOfOurSurfacesAndTheShell) {
    struct Case {
        const char* title;
        const char* class_name;
        bool ignored;
    } cases[] = {
        {"Region Selection", "", true},
        {"Tarn Region Selection 2", "", true},
        {"region selection", "", false},
        {"Editor", "Progman", true},
        {"Editor", "TarnNativeRegionSelector", true},
        {"Editor", "XShellHandwritingCanvasY", true},
        {"Click to Do now", "x", true},
        {"Program Manager", "x", true},
        {"Program Manager 2", "x", false},
        {"Tarn Screenshot", "tarn-screenshot", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_ignored_window(c.title, c.class_name), c.ignored)
            << c.title << " / " << c.class_name;
    }
}

TEST(TopLevelWindowAtPoint, TheHitWindowCountsUnlessAnOverlayOrTheShells) {
    FakeWindowLookup lookup;
    lookup.add(1, "Document", {0, 0, 800, 600});
    lookup.add(2, "Region Selection", {0, 0, 1920, 1080});
    DebugLines debug;

    lookup.hit = 1;
    auto found = top_level_window_at_point(lookup, 100, 100, debug.debug());
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found->target_window, 1u);
    EXPECT_EQ(found->title, "Document");
    EXPECT_EQ(found->width(), 800u);

    // Over our own overlay: both candidates are passed over and the window below is found.
    lookup.hit = 2;
    found = top_level_window_at_point(lookup, 100, 100, debug.debug());
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found->target_window, 1u);

    // A shell window (desktop, panel) is never a target either.
    lookup.windows[1].shell = true;
    lookup.hit = 1;
    found = top_level_window_at_point(lookup, 100, 100, debug.debug());
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error(), "No non-overlay top-level window found under cursor at (100, 100)");
}

// The frozen picture shows the program's main window where it was: a click there means it, though
// the overlay above it is of the same process.
TEST(TopLevelWindowAtPoint, OurMainWindowBeneathTheOverlayIsATarget) {
    FakeWindowLookup lookup;
    lookup.add(1, "Document", {0, 0, 1920, 1080});
    lookup.add(2, "Tarn Screenshot", {200, 100, 1100, 720}).process_id = 4242;
    lookup.add(3, "Region Selection", {0, 0, 1920, 1080}).process_id = 4242;
    DebugLines debug;
    // The three hits are the overlay, the main window itself and no hit at all. Each must end at
    // window 2, so skipping windows by process id 4242 would break the selection of the main
    // window.
    const std::pair<std::optional<uint32_t>, uint32_t> hits[] = {{3u, 2u}, {2u, 2u}, {{}, 2u}};
    for (const auto& [hit, target] : hits) {
        lookup.hit = hit;
        auto found = top_level_window_at_point(lookup, 300, 200, debug.debug());
        ASSERT_TRUE(found.ok()) << found.error();
        EXPECT_EQ(found->target_window, target);
        EXPECT_EQ(found->title, "Tarn Screenshot");
    }
    // x 100 lies left of the main window, which starts at 200, so the search goes on to the
    // document below.
    lookup.hit = 3;
    auto beside = top_level_window_at_point(lookup, 100, 200, debug.debug());
    ASSERT_TRUE(beside.ok()) << beside.error();
    EXPECT_EQ(beside->target_window, 1u);
}

TEST(TopLevelWindowAtPoint, ARootCandidateKeepsItsHitWindow) {
    FakeWindowLookup lookup;
    lookup.add(5, "Editor main", {10, 10, 500, 400});
    lookup.add(6, "Region Selection", {20, 20, 50, 20});  // an ignored inner window
    lookup.hit = 6;
    // Window 6 is ignored by its title, but its root 5 qualifies. The result keeps the two apart:
    // target_window is the root, hit_window the inner window that was under the point.
    lookup.roots[6] = 5;
    auto found = top_level_window_at_point(lookup, 30, 30, SnapDebug{});
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found->target_window, 5u);
    EXPECT_EQ(found->hit_window, 6u);
}

TEST(TopLevelWindowAtPoint, TheEnumerationTakesTheTopmostVisibleWindowHoldingThePoint) {
    FakeWindowLookup lookup;
    lookup.add(1, "Bottom", {0, 0, 1000, 1000});
    lookup.add(2, "Middle", {0, 0, 500, 500});
    lookup.add(3, "Hidden on top", {0, 0, 1000, 1000}).visible = false;
    lookup.add(4, "No process", {0, 0, 1000, 1000}).process_id = 0;
    lookup.add(5, "Ends left of the point", {0, 0, 400, 1000});
    DebugLines debug{true, {}};

    // No hit is set, so the enumeration decides. Window 5 spans x 0 to 400 with the right edge
    // excluded, which leaves out the point at 400; windows 4 and 3 fail for their process and
    // visibility, and Middle, reaching to 500, is the next one down.
    auto found = top_level_window_at_point(lookup, 400, 100, debug.debug());
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found->title, "Middle")
        << "the right edge is outside; no process and hidden are passed over";
    EXPECT_THAT(debug.lines, ::testing::Contains(
                                 "[snap/windows] WindowFromPoint returned invalid at (400, 100)"));
    EXPECT_THAT(debug.lines, ::testing::Contains(::testing::HasSubstr(
                                 "candidate hwnd=HWND(0x4) pid=0 class='app' title='No process'")));

    // x 600 is past Middle's right edge at 500, so the bottom window is reached.
    found = top_level_window_at_point(lookup, 600, 100, debug.debug());
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->title, "Bottom");
}

TEST(TopLevelWindowAtPoint, DebugLinesOnlyUnderTheSwitchAndAtMostEightDescriptions) {
    FakeWindowLookup lookup;
    lookup.add(1, "Target", {0, 0, 100, 100});
    // Ten ignored windows lie above the target. The limit of eight applies to the descriptions and
    // not to the search, which still has to reach the eleventh window.
    for (uint32_t id = 2; id <= 11; ++id) lookup.add(id, "Region Selection", {0, 0, 100, 100});
    DebugLines quiet, chatty{true, {}};
    ASSERT_TRUE(top_level_window_at_point(lookup, 5, 5, quiet.debug()).ok());
    EXPECT_TRUE(quiet.lines.empty());
    ASSERT_TRUE(top_level_window_at_point(lookup, 5, 5, chatty.debug()).ok());
    const auto descriptions = std::count_if(
        chatty.lines.begin(), chatty.lines.end(),
        [](const std::string& line) { return line.rfind("[snap/windows] candidate ", 0) == 0; });
    EXPECT_EQ(descriptions, 8);
}

}  // namespace
}  // namespace tarn::element_detection
