/*
 * Drives the selector's state machine with sequences of pointer, Escape and close inputs, against
 * fake candidates and a clock that moves only on request. Moves look up what lies under the
 * pointer and keep it in state.hovered; a press followed by a release then either commits a
 * candidate or a dragged rectangle, or cancels. Inputs arrive in window pixels, whereas lookups
 * and results use screen coordinates. Once an outcome is set it stays, and selector_result yields
 * a value only for a committed choice.
 */
#include "element_detection/selector_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/format.h"
#include "fake_selector.h"
#include "fakes/fake_clock.h"

namespace tarn::element_detection {
namespace {

using namespace testing;
using platform::SelectorInput;

// Bundles one selector session with its fakes. A test makes a new one for each scenario, because
// the outcome, the last lookup and the hovered candidate persist from input to input.
struct Rig {
    explicit Rig(platform::ScreenRect screen = {0, 0, 1920, 1080}) : state(screen) {}
    // The log callback captures this, so the returned deps must not outlive the Rig, nor may the
    // Rig be moved while they are in use. apply() builds them anew for each input.
    SelectorDeps deps() {
        return {candidates, clock, [this](const std::string& line) { lines.push_back(line); }};
    }
    // The result tells whether the input calls for a redraw; tests of the outcome ignore it and
    // read the state instead.
    bool apply(const SelectorInput& input) { return apply_selector_input(state, input, deps()); }
    void apply_all(const std::vector<SelectorInput>& inputs) {
        for (const auto& input : inputs) apply(input);
    }

    FakeCandidates candidates;
    base::FakeClock clock;
    std::vector<std::string> lines;
    NativeSelectorState state;
};

// A drag starts once either axis moves more than 6 pixels, so (6, 6) is still a click and (7, 4)
// is a drag. A dragged rectangle must then measure at least 3 pixels each way: (10, 2) cancels
// instead of falling back to the window, while (3, 7) is accepted. Dragging backwards normalises
// the corner, so (-120, -30) from (500, 400) yields (380, 370) with size 120 x 30.
TEST(NativeSelectorState, APressAndReleaseWithinSixPixelsIsAClickFartherADrag) {
    struct Case {
        const char* name;
        int64_t dx, dy;
        // A drag's rectangle, or nothing for a click (the window under the pointer) or a cancel.
        std::optional<platform::ScreenRect> dragged;
        bool cancelled;
    } cases[] = {
        {"six on both axes", 6, 6, std::nullopt, false},
        {"six back on both axes", -6, -6, std::nullopt, false},
        {"seven on one axis", 7, 4, platform::ScreenRect{500, 400, 7, 4}, false},
        {"thinner than three", 10, 2, std::nullopt, true},
        {"exactly three by seven", 3, 7, platform::ScreenRect{500, 400, 3, 7}, false},
        {"up and to the left", -120, -30, platform::ScreenRect{380, 370, 120, 30}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.candidates.windows = {window_candidate("Editor  800 x 600", 0, 0, 800, 600)};
        rig.apply_all({moved(500, 400), pressed(500, 400), moved(500 + c.dx, 400 + c.dy),
                       released(500 + c.dx, 400 + c.dy)});
        EXPECT_NE(rig.state.outcome, SelectorOutcome::open);
        const auto result = selector_result(rig.state);
        if (c.cancelled) {
            EXPECT_EQ(result, std::nullopt);
        } else if (c.dragged) {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->source, CandidateSource::DragRegion);
            EXPECT_EQ(result->kind, "DragRegion");
            EXPECT_EQ((platform::ScreenRect{result->x, result->y, result->w, result->h}),
                      *c.dragged);
            EXPECT_EQ(result->label, fmt::format("{} x {}", c.dragged->width, c.dragged->height));
            // A dragged region belongs to no window, even when it was drawn entirely over one.
            EXPECT_EQ(result->window_id, std::nullopt);
        } else {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->label, "Editor  800 x 600");
        }
    }
}

TEST(NativeSelectorState, OnlyAClickOrADragChoosesEveryOtherEndCancels) {
    // The window under the pointer is outlined throughout; none of these ends may commit it.
    struct Case {
        const char* name;
        std::vector<SelectorInput> inputs;
    } cases[] = {
        {"Escape while hovering", {moved(100, 100), escape()}},
        {"Escape during a drag", {moved(100, 100), pressed(100, 100), moved(300, 300), escape()}},
        {"closed from outside while hovering", {moved(100, 100), closed()}},
        {"a lost grab during a drag", {moved(100, 100), pressed(100, 100), closed()}},
        {"a second Escape, then a click",
         {moved(100, 100), escape(), escape(), pressed(100, 100), released(100, 100)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.candidates.windows = {window_candidate("Editor  800 x 600", 0, 0, 800, 600)};
        rig.apply_all(c.inputs);
        // The hovered candidate survives cancelling, which is why callers have to go through
        // selector_result rather than read state.hovered: the outline alone does not mean a choice
        // was made.
        ASSERT_TRUE(rig.state.hovered) << "the window was outlined";
        EXPECT_EQ(rig.state.outcome, SelectorOutcome::cancelled);
        EXPECT_EQ(selector_result(rig.state), std::nullopt);
        EXPECT_FALSE(rig.apply(moved(5, 5))) << "nothing is taken after the end";
    }
}

TEST(NativeSelectorState, AClickTakesAFreshElementThenTheOutlineThenTheWindowBeneath) {
    Rig rig;
    const auto editor = window_candidate("Editor  800 x 600", 0, 0, 800, 600);
    rig.candidates.windows = {editor};
    rig.apply(moved(100, 100));
    // The element lookup finds a button at the release point.
    rig.candidates.element = element_candidate("OK  80 x 24", 90, 90, 80, 24);
    // The release is 2 pixels from the first lookup and the clock has not moved, so the limits on
    // hover lookups would forbid a new one. A click looks up regardless, at the release point
    // (102, 101) and not at the press point.
    rig.apply_all({pressed(100, 100), released(102, 101)});
    ASSERT_TRUE(selector_result(rig.state));
    EXPECT_EQ(selector_result(rig.state)->label, "OK  80 x 24");
    EXPECT_EQ(rig.candidates.element_points.back(), (std::pair<int32_t, int32_t>{102, 101}));

    // Without an element, the outlined window.
    Rig outlined;
    outlined.candidates.windows = {editor};
    outlined.apply(moved(100, 100));
    // Emptying the list after the hover leaves state.hovered as the sole source for the result, so
    // the label proves that the click fell back to the outline.
    outlined.candidates.windows.clear();
    outlined.apply_all({pressed(100, 100), released(100, 100)});
    ASSERT_TRUE(selector_result(outlined.state));
    EXPECT_EQ(selector_result(outlined.state)->label, editor.label);

    // Nothing found at all: cancelled.
    Rig nothing;
    nothing.apply_all({moved(100, 100), pressed(100, 100), released(100, 100)});
    EXPECT_EQ(nothing.state.outcome, SelectorOutcome::cancelled);
}

TEST(NativeSelectorState, CoordinatesBeyondSixteenBitsAndNegativeOriginsStayExact) {
    // A desktop 80,000 pixels wide whose left monitors lie far left of and above the primary.
    Rig rig({-40000, -3000, 80000, 6000});
    rig.candidates.windows = {window_candidate("Far right  2000 x 1000", 34000, -2950, 2000, 1000)};
    EXPECT_TRUE(rig.apply(moved(75000, 100)));
    EXPECT_EQ(rig.candidates.window_points.back(), (std::pair<int32_t, int32_t>{35000, -2900}));
    ASSERT_TRUE(rig.state.hovered);
    // The corners map to (30000, 2000) and (-7000, -2960). Their smaller coordinates give the
    // origin, and the differences give 37000 by 4960.
    rig.apply_all({pressed(70000, 5000), moved(33000, 40), released(33000, 40)});
    const auto result = selector_result(rig.state);
    ASSERT_TRUE(result);
    EXPECT_EQ((platform::ScreenRect{result->x, result->y, result->w, result->h}),
              (platform::ScreenRect{-7000, -2960, 37000, 4960}));
}

TEST(NativeSelectorState, TheElementLookupRunsEveryEightyMsOnceThePointerLeftItsSpot) {
    Rig rig;
    rig.candidates.windows = {window_candidate("Editor  800 x 600", 0, 0, 800, 600)};
    rig.candidates.element = element_candidate("List  300 x 200", 50, 50, 300, 200);
    // The first move looks up an element at once, with no waiting time. It sets the time and the
    // spot that the steps below are measured from.
    rig.apply(moved(100, 100));
    ASSERT_EQ(rig.candidates.element_points.size(), 1u);
    EXPECT_EQ(rig.state.hovered->label, "List  300 x 200");

    // Times add up from step to step. A lookup needs both at least 80 ms and more than 5 pixels
    // since the previous one, so the third step succeeds without further waiting: 79 + 1 ms have
    // passed and x has moved from 100 to 106. That lookup restarts both measures, hence none at 10
    // ms.
    struct Step {
        int64_t x, y;
        std::chrono::milliseconds later;
        size_t lookups;
    } steps[] = {
        {120, 120, std::chrono::milliseconds(79), 1},  // too soon
        {103, 102, std::chrono::milliseconds(1), 1},   // 80 ms on, but within 5 pixels
        {106, 100, std::chrono::milliseconds(0), 2},   // 6 pixels from the last lookup
        {200, 200, std::chrono::milliseconds(10), 2},
    };
    for (const Step& step : steps) {
        rig.clock.advance(step.later);
        rig.apply(moved(step.x, step.y));
        EXPECT_EQ(rig.candidates.element_points.size(), step.lookups) << step.x << "," << step.y;
    }
    // Between lookups, the last element stays while the pointer is inside it; outside it, the
    // window under the pointer is outlined.
    EXPECT_EQ(rig.state.hovered->label, "List  300 x 200");
    // The list covers x from 50 to 350 and y from 50 to 250. (200, 200) lies inside it and (600,
    // 500) does not, so the remembered element must be dropped even though no new element lookup
    // is due.
    rig.apply(moved(600, 500));
    EXPECT_EQ(rig.state.hovered->label, "Editor  800 x 600");
}

TEST(NativeSelectorState, OneLineAndOneRedrawPerNewCandidate) {
    Rig rig;
    rig.candidates.windows = {window_candidate("Editor  800 x 600", 0, 0, 800, 600)};
    EXPECT_TRUE(rig.apply(moved(100, 100)));
    EXPECT_FALSE(rig.apply(moved(110, 100))) << "the same window";
    // A candidate that differs only in its kind counts as the same.
    rig.candidates.windows[0].kind = "Pane";
    EXPECT_FALSE(rig.apply(moved(120, 100)));
    EXPECT_THAT(rig.lines,
                ::testing::ElementsAre("[selector/cursor] kind=Window rect=(0, 0) 800x600 "
                                       "label='Editor  800 x 600'"));
    // Off every window: the outline goes, without a line.
    EXPECT_TRUE(rig.apply(moved(1000, 900)));
    EXPECT_FALSE(rig.state.hovered);
    EXPECT_EQ(rig.lines.size(), 1u);
    // While dragging every move redraws and nothing is looked up.
    const size_t lookups = rig.candidates.window_points.size();
    EXPECT_TRUE(rig.apply(pressed(1000, 900)));
    EXPECT_TRUE(rig.apply(moved(100, 100)));
    EXPECT_EQ(rig.candidates.window_points.size(), lookups);
}

}  // namespace
}  // namespace tarn::element_detection
