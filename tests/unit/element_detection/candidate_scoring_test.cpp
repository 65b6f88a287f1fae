/*
 * Pins down how detected elements become one selection: each is turned into a labelled candidate,
 * unwanted shell parts are dropped, equal rectangles are merged by tie priority, and the lowest
 * score wins. A tiny winner may then be traded for a container around it. The tests go through
 * these steps in order and end with best_element_at_point, which runs them all on a detector's
 * output. Many cases sit exactly on a threshold or one pixel beside it, so a changed limit or
 * comparison shows up here.
 */
#include "element_detection/candidate_scoring.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarn::element_detection {
namespace {

// 2,073,600 square pixels, the base for the area shares in the score cases.
constexpr double kScreen = 1920.0 * 1080.0;

SelectorCandidate element(std::string kind, int32_t x, int32_t y, uint32_t w, uint32_t h,
                          std::string text = "Thing") {
    return selector_candidate_from_element({std::move(text), std::move(kind), x, y, w, h});
}

// Zero for an area of 3.5% of the screen (72,576 square pixels) and growing by the logarithm of
// the ratio both ways, so twice and half that area cost the same, about 6,931. The floor of 1
// keeps an empty rectangle out of log(0).
double base_term(double area) {
    return std::abs(std::log(std::max(area, 1.0) / (kScreen * 0.035))) * 10000.0;
}

TEST(SelectorCandidate, LabelsSourcesAndSkips) {
    // The text is trimmed and the size appended after two spaces. The kind is matched whatever its
    // case, so "WINDOW" still counts as a window.
    const auto window = selector_candidate_from_element({"  Editor ", "WINDOW", 1, 2, 30, 40});
    EXPECT_EQ(window.label, "Editor  30 x 40");
    EXPECT_EQ(window.source, CandidateSource::Window);
    // Text that is blank after trimming falls back to "Selection".
    EXPECT_EQ(selector_candidate_from_element({" \t", "Button", 0, 0, 5, 6}).label,
              "Selection  5 x 6");
    EXPECT_EQ(selector_candidate_from_element({"x", "ChildWindow", 0, 0, 5, 6}).source,
              CandidateSource::Element);

    struct Case {
        const char* label;
        const char* kind;
        bool skipped;
    };
    // Some names are skipped for one kind only: DirectUIHWND drops a ChildWindow but keeps a
    // top-level Window.
    const Case cases[] = {
        {"Task Bar TASKBAR", "Window", true},  {"x (MSTaskListWClass)", "Pane", true},
        {"x (DirectUIHWND)", "Window", false}, {"x (DirectUIHWND)", "ChildWindow", true},
        {"Desktop (List)", "List", true},      {"Editor", "Window", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_skipped_selector_candidate(
                      selector_candidate_from_element({c.label, c.kind, 0, 0, 100, 100})),
                  c.skipped)
            << c.label << " / " << c.kind;
    }
    const auto kept = collect_selector_candidates({{"a", "Button", 0, 0, 10, 10},
                                                   {"taskbar", "Pane", 0, 0, 10, 10},
                                                   {"b", "Edit", 0, 0, 10, 10}});
    // The taskbar pane is dropped and the others keep their order, which matters later because the
    // first of two equals wins.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].label, "b  10 x 10");
}

TEST(ElementCandidateScore, TermsByKindSizeAndSource) {
    struct Case {
        const char* kind;
        uint32_t w;
        uint32_t h;
        double terms;  // everything but the base term
    };
    // Lower is better, so positive terms are penalties. The rows of 300 x 400 differ only in kind,
    // which isolates its share: Tree has 8000 more bonus than TreeItem. That size is about 5.8% of
    // the screen and so earns the 6000 bonus for a middling area.
    const Case cases[] = {
        {"Button", 40, 20, 35000 + 8000 - 5000},
        {"List", 300, 400, -6000 - 12000 - 8000 - 5000},
        {"Tree", 300, 400, -6000 - 12000 - 8000 - 5000},
        {"TreeItem", 300, 400, -6000 - 12000 - 5000},
        {"Group", 300, 400, -6000 + 60000 - 12000 - 5000},
        {"ChildWindow", 300, 400, -6000 - 5000},
        // Tiny: area below 4000, or too narrow, or too low.
        {"Edit", 100, 40, -5000},
        {"Edit", 100, 39, 8000 - 5000},
        {"Edit", 55, 200, 8000 - 5000},
        {"Edit", 300, 23, 8000 - 5000},
        // Exactly 0.75 of the screen is near-full; exactly 0.35 and 0.01 get the bonus.
        {"Edit", 1440, 1080, 200000 - 5000},
        {"Edit", 672, 1080, -6000 - 5000},
        {"Edit", 192, 108, -6000 - 5000},
    };
    for (const auto& c : cases) {
        const auto candidate = element(c.kind, 0, 0, c.w, c.h);
        EXPECT_DOUBLE_EQ(element_candidate_score(candidate, kScreen),
                         base_term(double(c.w) * c.h) + c.terms)
            << c.kind << " " << c.w << "x" << c.h;
    }
    // Scores may fall below zero: the base term is about 5,029 here and the bonuses come to
    // 31,000, giving about -25,971.
    EXPECT_LT(element_candidate_score(element("List", 0, 0, 300, 400), kScreen), 0);
    // A degenerate screen counts as one square pixel, so that the area can serve as a divisor.
    EXPECT_EQ(virtual_screen_area(0, -5), 1.0);
}

TEST(CandidateTiePriority, WindowsFirstWebHostsLast) {
    const auto needle = WebHostNeedle::standard();
    struct Case {
        SelectorCandidate candidate;
        int32_t priority;
    };
    // The lower number wins a shared rectangle. A window with a real title beats an untitled one
    // by 20, and web hosts come after ordinary elements.
    const Case cases[] = {
        {element("Window", 0, 0, 10, 10, "Editor"), -230},
        // Detection names an untitled window "Window".
        {element("Window", 0, 0, 10, 10, "Window"), -210},
        {element("Window", 0, 0, 10, 10, "window"), -210},
        {element("ChildWindow", 0, 0, 10, 10, "x (Chrome Legacy Window)"), 130},
        {element("ChildWindow", 0, 0, 10, 10, "Chrome Legacy Window RenderWidgetHostHWND"), 130},
        {element("ChildWindow", 0, 0, 10, 10, "view (WebKitWebView)"), 130},
        {element("Button", 0, 0, 10, 10, "OK"), -30},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(candidate_tie_priority(c.candidate, needle), c.priority) << c.candidate.label;
    }
}

TEST(WebHostNeedle, IsNeverEmpty) {
    // An empty needle would be found in every label and push every candidate back.
    EXPECT_FALSE(WebHostNeedle::from_class_name("").ok());
    EXPECT_FALSE(WebHostNeedle::from_class_name("  ").ok());
    auto needle = WebHostNeedle::from_class_name(" MyHost ");
    ASSERT_TRUE(needle.ok());
    // The needle is stored trimmed and in lower case.
    EXPECT_EQ(needle->text(), "myhost");
    EXPECT_EQ(candidate_tie_priority(element("Button", 0, 0, 10, 10, "OK"), *needle), -30);
}

std::optional<SelectorCandidate> best(std::vector<SelectorCandidate> candidates) {
    return best_candidate(std::move(candidates), 1920, 1080, WebHostNeedle::standard());
}

// The named candidate comes second in the list, so only its priority (-230 against -210) can make
// it win.
TEST(BestCandidate, MergesEqualRectanglesByTiePriority) {
    // An untitled window loses its rectangle to a named element of kind Window.
    auto chosen = best(
        {element("Window", 0, 0, 400, 300, "Window"), element("Window", 0, 0, 400, 300, "Named")});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->label, "Named  400 x 300");
    // Equal priorities keep the first.
    chosen =
        best({element("Edit", 0, 0, 400, 300, "first"), element("Edit", 0, 0, 400, 300, "second")});
    EXPECT_EQ(chosen->label, "first  400 x 300");
    EXPECT_FALSE(best({}));
}

// The Edit is the tiny winner each time, and the outer candidate varies one condition: its kind,
// its area as a multiple of the Edit's, or how far its edge may miss.
TEST(BestCandidate, TradesATinyWinnerForAnEnclosingContainer) {
    struct Case {
        const char* name;
        SelectorCandidate outer;
        bool upgraded;
    };
    // At 20 pixels high it is tiny although its area is not below 4000. The area limits follow
    // from it: 600 x 20 is 12,000, exactly 3 times, and 16000 x 20 is 320,000, exactly 80 times.
    // Both ends are included.
    const auto edit = element("Edit", 100, 100, 200, 20);  // tiny, area 4000
    const Case cases[] = {
        {"group", element("Group", 90, 90, 300, 100), true},
        {"custom", element("Custom", 90, 90, 300, 100), false},
        // Tiny text strips score worse than the Edit, so only the upgrade can choose them.
        {"3 times the area", element("Text", 100, 100, 600, 20), true},
        {"just below 3 times", element("Text", 100, 100, 599, 20), false},
        {"80 times the area", element("Text", 100, 100, 16000, 20), true},
        {"over 80 times", element("Text", 100, 100, 16001, 20), false},
        {"left edge 2 px inside", element("Text", 102, 100, 600, 20), true},
        {"left edge 3 px inside", element("Text", 103, 100, 600, 20), false},
        {"near full screen", element("List", 0, 0, 1920, 1080), false},
    };
    for (const auto& c : cases) {
        auto chosen = best({c.outer, edit});
        ASSERT_TRUE(chosen) << c.name;
        // When there is no trade, the winner must be the Edit, whose rectangle differs from each
        // outer one.
        EXPECT_EQ(*chosen == c.outer, c.upgraded) << c.name << ": " << chosen->label;
    }
    // Not tiny (56 × 72): never traded.
    const auto button = element("Button", 100, 100, 56, 72);
    // The area is 4032, just over the tiny limit. The Group encloses the button and has about 7.4
    // times its area, so nothing but the button's size prevents the trade.
    EXPECT_EQ(*best({element("Group", 90, 90, 300, 100), button}), button);
}

// A failed detection and a result with only skipped elements look the same to the caller: no
// element, and no error passed on.
TEST(BestElementAtPoint, DetectionFailureOrNothingLeftGivesNone) {
    const auto needle = WebHostNeedle::standard();
    const DetectElements failing = [](int32_t, int32_t) -> Result<std::vector<ElementCandidate>> {
        return fail("no window");
    };
    EXPECT_FALSE(best_element_at_point(failing, 1, 2, 1920, 1080, needle));
    const DetectElements skipped = [](int32_t, int32_t) -> Result<std::vector<ElementCandidate>> {
        return std::vector<ElementCandidate>{{"Taskbar", "Window", 0, 0, 100, 40}};
    };
    EXPECT_FALSE(best_element_at_point(skipped, 1, 2, 1920, 1080, needle));
    const DetectElements found = [](int32_t, int32_t) -> Result<std::vector<ElementCandidate>> {
        return std::vector<ElementCandidate>{{"Editor", "Window", 0, 0, 1920, 1080},
                                             {"Files", "List", 10, 10, 300, 400}};
    };
    // The List starts at (10, 10) and does not hold the point (1, 2), yet it is chosen: the point
    // goes to the detector, and its candidates are then judged by score alone.
    auto chosen = best_element_at_point(found, 1, 2, 1920, 1080, needle);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->kind, "List");
}

}  // namespace
}  // namespace tarn::element_detection
