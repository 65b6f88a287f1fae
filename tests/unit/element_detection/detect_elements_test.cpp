/*
 * Runs detect_elements_at_point over windows, child windows and an accessibility answer that are
 * all held in memory, and compares the candidates, their order and the debug lines. A test first
 * fills a Rig, then calls detect, which builds the dependencies anew and passes the point on.
 * Those dependencies write back into the same Rig, so what was asked of accessibility and what was
 * logged can be read once the call returns. One test takes sort_and_merge_group by itself, without
 * a Rig.
 */
#include "element_detection/detect_elements.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "fake_window_lookup.h"

namespace tarn::element_detection {
namespace {

using testing::FakeWindowLookup;

class FakeChildWindows final : public platform::ChildWindows {
  public:
    std::vector<platform::WindowFacts> descendants(uint32_t window) override {
        // A window with no entry gets an empty one here, so it answers with no descendants instead
        // of failing.
        return children[window];
    }
    // The reference points into the parent's vector, so use it at once: the next add for the same
    // parent may move the elements and leave it dangling.
    platform::WindowFacts& add(uint32_t parent, uint32_t id, platform::ScreenRect rect,
                               std::string title = {}, std::string class_name = {}) {
        platform::WindowFacts facts;
        facts.id = id;
        facts.title = std::move(title);
        facts.class_name = std::move(class_name);
        facts.rect = rect;
        // Follows the rule of FakeWindowLookup, 1000 plus the window's id, so a child of window 7
        // lands in process 1007 like its parent unless a test changes it.
        facts.process_id = 1000 + parent;
        facts.visible = true;
        children[parent].push_back(facts);
        return children[parent].back();
    }
    std::map<uint32_t, std::vector<platform::WindowFacts>> children;
};

// The process of the program's own windows.
constexpr uint32_t kOwnPid = 77;

struct Rig {
    ElementDetectionDeps deps() {
        return {
            lookup, children,
            [this](const AccessibleTarget& target) -> Result<std::vector<ElementCandidate>> {
                // Noted before answering, so a failed answer still counts as asked and an empty
                // list means accessibility was left alone.
                targets.push_back(target);
                return accessible;
            },
            SnapDebug{[] { return true; }, [this](const std::string& l) { lines.push_back(l); }}};
    }
    Result<std::vector<ElementCandidate>> detect(int32_t x, int32_t y) {
        return detect_elements_at_point(deps(), x, y);
    }
    FakeWindowLookup lookup;
    FakeChildWindows children;
    Result<std::vector<ElementCandidate>> accessible{std::vector<ElementCandidate>{}};
    std::vector<AccessibleTarget> targets;
    std::vector<std::string> lines;
};

TEST(DetectElementsAtPoint, WindowThenChildWindowsThenElementsEachSmallestFirst) {
    Rig rig;
    rig.lookup.add(7, "", {100, 50, 800, 600});
    rig.lookup.hit = 7;
    rig.children.add(7, 20, {200, 100, 400, 300}, "View", "Canvas");
    rig.children.add(7, 21, {200, 100, 400, 300}, "Same place");  // a second copy: dropped
    rig.children.add(7, 22, {250, 150, 100, 100}, "", "Tool");
    rig.children.add(7, 23, {298, 150, 5, 100}, "narrow");          // 5 px: no candidate
    rig.children.add(7, 24, {250, 150, 100, 100}).visible = false;  // hidden: nothing
    rig.children.add(7, 25, {350, 150, 100, 100}, "elsewhere");     // does not hold the point
    // Pane and Pane 2 share one rectangle and so have equal areas; they end up side by side after
    // sorting and the later one is merged away.
    rig.accessible = std::vector<ElementCandidate>{{"Pane", "Pane", 200, 100, 400, 300},
                                                   {"OK (Button)", "Button", 260, 160, 60, 20},
                                                   {"Pane 2", "Pane", 200, 100, 400, 300}};
    auto found = rig.detect(300, 200);
    ASSERT_TRUE(found.ok()) << found.error();
    // Groups are not mixed by size: the Button of 1200 square pixels still follows the larger
    // child windows. A child window's label falls back to the class name without a title, and
    // joins both as View (Canvas) when there are two.
    const std::vector<ElementCandidate> expected = {
        {"Window", "Window", 100, 50, 800, 600},
        {"Tool", "ChildWindow", 250, 150, 100, 100},
        {"View (Canvas)", "ChildWindow", 200, 100, 400, 300},
        {"OK (Button)", "Button", 260, 160, 60, 20},
        {"Pane", "Pane", 200, 100, 400, 300},
    };
    EXPECT_EQ(*found, expected);
    ASSERT_EQ(rig.targets.size(), 1u);
    EXPECT_EQ(rig.targets[0].process_id, 1007u);
    // The right edge is exclusive: 100 + 800.
    EXPECT_EQ(rig.targets[0].right, 900);
    // Window id 23 is printed in hexadecimal, 0x17. The narrow child is logged although it yields
    // no candidate.
    EXPECT_THAT(rig.lines, ::testing::Contains("[snap/windows] child hwnd=HWND(0x17) pid=1007 "
                                               "class='' title='narrow' rect=(298, 150) 5x100 "
                                               "ignored=false"));
    EXPECT_EQ(rig.lines.back(), "[snap/windows] returning 5 total elements");
}

TEST(SortAndMergeGroup, MergesOnlyAdjacentEqualRectangles) {
    std::vector<ElementCandidate> group = {{"a", "A", 0, 0, 10, 10},
                                           {"b", "B", 5, 5, 10, 10},
                                           {"c", "C", 0, 0, 10, 10},
                                           {"d", "D", 0, 0, 2, 2},
                                           {"e", "E", 0, 0, 2, 2}};
    // The areas are 100, 100, 100, 4 and 4, so sorting gives d, e, a, b, c. Only e touches an
    // equal rectangle, and it folds into d, the first of the two.
    sort_and_merge_group(group);
    std::vector<std::string> labels;
    for (const auto& c : group) labels.push_back(c.label);
    // Equal areas keep their order; a and c are not neighbours, so both stay.
    EXPECT_EQ(labels, (std::vector<std::string>{"d", "a", "b", "c"}));
}

TEST(DetectElementsAtPoint, ALateOrFailedAccessibilityAnswerLeavesTheWindowAndChildWindows) {
    Rig rig;
    rig.lookup.add(7, "Editor", {0, 0, 800, 600});
    rig.lookup.hit = 7;
    rig.children.add(7, 20, {10, 10, 100, 100}, "View");
    rig.accessible = fail("The accessibility answer took longer than 80 ms");
    auto found = rig.detect(50, 50);
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found->size(), 2u);
    EXPECT_EQ((*found)[0].label, "Editor");
    EXPECT_EQ((*found)[1].label, "View");
    EXPECT_THAT(rig.lines,
                ::testing::Contains("[snap/windows] UI Automation failed: The accessibility answer "
                                    "took longer than 80 ms, falling back to window only"));
}

// The overlay shows the screen beneath it, our main window included: the overlay is looked
// through, and the main window and its child windows are candidates like anyone's.
TEST(DetectElementsAtPoint, ThroughOurOverlayToWhatItShowsOurMainWindowIncluded) {
    Rig rig;
    rig.lookup.add(7, "Editor", {0, 0, 800, 600});
    rig.lookup.add(8, "Tarn Screenshot", {0, 0, 400, 300}).process_id = kOwnPid;
    rig.lookup.add(9, "Region Selection", {0, 0, 1920, 1080}).process_id = kOwnPid;
    rig.lookup.hit = 9;
    rig.children.add(8, 20, {10, 10, 100, 100}, "Our view").process_id = kOwnPid;
    auto found = rig.detect(50, 50);
    ASSERT_TRUE(found.ok()) << found.error();
    // Not covered by the overlay: its child windows and elements count.
    ASSERT_EQ(found->size(), 2u);
    EXPECT_EQ((*found)[0].label, "Tarn Screenshot");
    EXPECT_EQ((*found)[1].label, "Our view");
    ASSERT_EQ(rig.targets.size(), 1u);

    // (500, 400) is outside the 400 x 300 main window, so the editor under it is found, and
    // accessibility is asked a second time.
    found = rig.detect(500, 400);
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front().label, "Editor");
    EXPECT_EQ(rig.targets.size(), 2u);
}

TEST(DetectElementsAtPoint, AWindowCoveredAtThePointComesAlone) {
    Rig rig;
    rig.lookup.add(7, "Editor", {0, 0, 800, 600});
    // A window without a process above it at the point: the enumeration passes over it, but
    // the editor's controls are not what the screen shows there.
    rig.lookup.add(8, "Popup", {0, 0, 200, 200}).process_id = 0;
    rig.lookup.hit = std::nullopt;
    rig.children.add(7, 20, {10, 10, 100, 100}, "View");
    rig.accessible = std::vector<ElementCandidate>{{"OK", "Button", 20, 20, 50, 20}};
    auto covered = rig.detect(50, 50);
    ASSERT_TRUE(covered.ok()) << covered.error();
    EXPECT_EQ(covered->size(), 1u);
    EXPECT_TRUE(rig.targets.empty());
    // Where the editor shows, its child window and element are there.
    rig.children.children[7][0].rect = {10, 250, 100, 100};
    // The popup ends at y = 200 and the moved child spans 250 to 350, so the point sees the
    // editor. The button is counted too though its rectangle ends at y = 40: accessible elements
    // are taken as answered, not tested against the point.
    auto shown = rig.detect(50, 300);
    ASSERT_TRUE(shown.ok());
    EXPECT_EQ(shown->size(), 3u);
}

TEST(DetectElementsAtPoint, NoWindowIsDetectionsOnlyFailure) {
    Rig rig;
    auto found = rig.detect(5, 5);
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error(), "No non-overlay top-level window found under cursor at (5, 5)");
}

}  // namespace
}  // namespace tarn::element_detection
