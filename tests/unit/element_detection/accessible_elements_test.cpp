#include "element_detection/accessible_elements.h"

#include <gtest/gtest.h>

#include "element_detection/accessible_kind.h"
#include "fake_accessibility.h"

namespace tarn::element_detection {
namespace {

using testing::FakeAccessibility;

// A 1000 × 800 window at (100, 100); the point (500, 400).
constexpr AccessibleTarget kTarget{42, 100, 100, 1100, 900, 500, 400};

struct Rig {
    Rig() {
        frame = a11y.tree.add(-1, {100, 100, 1000, 800}, "frame", "Editor");
        a11y.window_nodes = {frame};
    }
    Result<std::vector<ElementCandidate>> search(const SearchExpired& expired = [] {
        return false;
    }) {
        return accessible_elements_at_point(a11y, kTarget, debug, expired);
    }
    std::vector<std::string> lines;
    SnapDebug debug{[] { return true; }, [this](const std::string& l) { lines.push_back(l); }};
    FakeAccessibility a11y;
    int frame = 0;
};

TEST(AccessibleElementCandidate, TestsExtentsAgainstPointSizeAndWindow) {
    struct Case {
        const char* name;
        platform::AccessibleExtents extents;
        bool candidate;
    };
    const Case cases[] = {
        {"6 × 6 holding the point", {495, 395, 6, 6}, true},
        {"5 wide", {496, 395, 5, 6}, false},
        {"5 high", {495, 396, 6, 5}, false},
        {"point on the right edge", {490, 390, 10, 20}, false},
        {"point on the bottom edge", {490, 390, 20, 10}, false},
        {"not laid out (-1)", {500, 400, -1, -1}, false},
        {"empty", {500, 400, 0, 0}, false},
        {"9999 wide, inside a wide window", {100, 395, 9999, 6}, false},
        {"reaching outside its window", {90, 395, 500, 10}, false},
        {"stale extents far away", {5000, 5000, 50, 50}, false},
        {"the window's own rectangle", {100, 100, 1000, 800}, true},
    };
    for (const auto& c : cases) {
        testing::FakeTree tree;
        testing::FakeElement element(tree, tree.add(-1, c.extents, "push button"));
        EXPECT_EQ(accessible_element_candidate(element, kTarget).has_value(), c.candidate)
            << c.name;
    }
    // 9999 is the largest side, 10000 too large (inside a window large enough).
    const AccessibleTarget huge{1, 0, 0, 20000, 20000, 10, 10};
    testing::FakeTree tree;
    testing::FakeElement big(tree, tree.add(-1, {0, 0, 9999, 9999}));
    testing::FakeElement bigger(tree, tree.add(-1, {0, 0, 10000, 10}));
    EXPECT_TRUE(accessible_element_candidate(big, huge));
    EXPECT_FALSE(accessible_element_candidate(bigger, huge));
}

TEST(AccessibleElementCandidate, LabelsAndKinds) {
    struct Case {
        std::optional<std::string> role;
        std::optional<std::string> name;
        const char* label;
        const char* kind;
    };
    const Case cases[] = {
        {"push button", std::nullopt, "Button", "Button"},
        {"push button", "OK", "OK (Button)", "Button"},
        {"text", "", "Edit", "Edit"},
        {"document web", "Page", "Page (Document)", "Document"},
        {"redundant object", std::nullopt, "Element(redundant object)",
         "Element(redundant object)"},
        {std::nullopt, std::nullopt, "Element", "Element"},
    };
    for (const auto& c : cases) {
        testing::FakeTree tree;
        const int id = tree.add(-1, {495, 395, 10, 10});
        tree.nodes[id].role = c.role;
        tree.nodes[id].name = c.name;
        testing::FakeElement element(tree, id);
        auto candidate = accessible_element_candidate(element, kTarget);
        ASSERT_TRUE(candidate);
        EXPECT_EQ(candidate->label, c.label);
        EXPECT_EQ(candidate->kind, c.kind);
    }
}

TEST(AccessibleElementsAtPoint, TheChainUpFromTheElementUnderThePoint) {
    Rig rig;
    // Two panes filling the window: the inner one is listed, the outer is our own overlay's
    // and skipped, and the window itself has the inner pane's rectangle.
    const int outer =
        rig.a11y.tree.add(rig.frame, {100, 100, 1000, 800}, "filler", "Region Selection");
    const int inner = rig.a11y.tree.add(outer, {100, 100, 1000, 800}, "filler");
    const int list = rig.a11y.tree.add(inner, {400, 300, 300, 300}, "list box", "Files");
    const int row = rig.a11y.tree.add(list, {450, 390, 200, 20}, "list item", "notes.txt");
    rig.a11y.tree.add(row, {0, 0, -1, -1}, "label");
    auto found = rig.search();
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_EQ(found->size(), 3u);
    EXPECT_EQ((*found)[0].label, "notes.txt (ListItem)");
    EXPECT_EQ((*found)[1].label, "Files (List)");
    EXPECT_EQ((*found)[2].label, "Pane");
    EXPECT_EQ(rig.a11y.asked_process, 42u);
    EXPECT_EQ(rig.lines.back(), "[snap/windows] UIA point chain found 3 elements");
}

TEST(AccessibleElementsAtPoint, WalksTheWindowWhenTheChainGivesNothingWithinItsLimits) {
    Rig rig;
    // The element under the point has no usable extents, nor its ancestors.
    const int shell = rig.a11y.tree.add(rig.frame, {0, 0, 0, 0});
    rig.a11y.tree.nodes[rig.frame].extents = {100, 100, 1000, 800};
    rig.a11y.tree.nodes[rig.frame].children = {shell};
    // Deep under it, an element that holds the point but is not found by point.
    int parent = shell;
    for (int depth = 2; depth <= 13; ++depth) {
        parent = rig.a11y.tree.add(parent, {0, 0, 0, 0});
        if (depth == 12) {
            rig.a11y.tree.add(parent, {490, 390, 20 + depth, 20}, "push button", "deep");
        }
    }
    // 200 children of one element: only the first 128 are looked at.
    const int wide = rig.a11y.tree.add(shell, {0, 0, 0, 0});
    for (int i = 0; i < 200; ++i) {
        rig.a11y.tree.add(wide, {490, 390, 30 + i, 20}, "push button", std::to_string(i));
    }
    // The frame itself would be a chain candidate: keep the chain empty with a far point.
    rig.a11y.tree.nodes[rig.frame].extents = {100, 100, 1000, 800};
    auto found = rig.search();
    ASSERT_TRUE(found.ok()) << found.error();
    std::vector<std::string> labels;
    for (const auto& c : *found) labels.push_back(c.label);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "127 (Button)"), 1);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "128 (Button)"), 0);
    // Depth 13 (below the deepest listed level) is never reached; depth 12 is.
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "deep (Button)"), 0);
}

TEST(AccessibleElementsAtPoint, TheWalkExaminesAtMost600Elements) {
    Rig rig;
    rig.a11y.tree.nodes[rig.frame].extents = {100, 100, 1000, 800};
    // No child at the point: the walk starts at the window; 1 + 10 + 1000 elements.
    for (int i = 0; i < 10; ++i) {
        const int branch = rig.a11y.tree.add(rig.frame, {0, 0, 0, 0});
        for (int j = 0; j < 100; ++j) rig.a11y.tree.add(branch, {0, 0, 0, 0});
    }
    auto found = rig.search();
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(rig.a11y.tree.extents_asked.size(), 1u + 600u);  // the match, then the walk
    EXPECT_EQ(rig.lines.back(), "[snap/windows] UIA traversal visited 600 nodes");
}

TEST(AccessibleElementsAtPoint, ALateSearchEndsAtItsDeadline) {
    Rig rig;
    for (int i = 0; i < 50; ++i) rig.a11y.tree.add(i == 0 ? rig.frame : i, {0, 0, 0, 0});
    size_t asked = 0;
    auto found = rig.search([&] { return ++asked > 5; });
    ASSERT_TRUE(found.ok());
    EXPECT_LT(rig.a11y.tree.extents_asked.size(), 10u);
}

TEST(AccessibleElementsAtPoint, ASearchOutOfTimeAnswersWithWhatItHasFound) {
    Rig rig;
    const int list = rig.a11y.tree.add(rig.frame, {400, 300, 300, 300}, "list box", "Files");
    rig.a11y.tree.add(list, {450, 390, 200, 20}, "list item", "notes.txt");
    // Out of time once the element under the point has been looked at.
    auto found = rig.search([&] { return rig.a11y.tree.extents_asked.size() >= 2; });
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ((*found)[0].label, "notes.txt (ListItem)");
}

TEST(AccessibleElementsAtPoint, NoWindowOfTheProcessUnderThePointFails) {
    Rig rig;
    rig.a11y.tree.nodes[rig.frame].extents = {2000, 2000, 100, 100};
    auto found = rig.search();
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error(),
              "Failed to get element from handle: no accessible window of process 42 at (500, "
              "400)");
}

TEST(AccessibleElementsAtPoint, TakesTheProcessWindowThatMatchesTheFrame) {
    Rig rig;
    // A second window of the process holds the point too, under the first on the screen.
    const int other = rig.a11y.tree.add(-1, {0, 0, 1920, 1080}, "frame", "Behind");
    rig.a11y.tree.add(other, {450, 350, 200, 200}, "push button", "wrong");
    rig.a11y.tree.add(rig.frame, {450, 350, 200, 200}, "push button", "right");
    rig.a11y.window_nodes = {other, rig.frame};
    auto found = rig.search();
    ASSERT_TRUE(found.ok());
    ASSERT_FALSE(found->empty());
    EXPECT_EQ(found->front().label, "right (Button)");
}

}  // namespace
}  // namespace tarn::element_detection
