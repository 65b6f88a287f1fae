/*
 * Checks how selector_drawing turns a NativeSelectorState into an optional outline, a text and the
 * text's position. A hovered candidate's screen coordinates are shifted by the virtual screen's
 * origin into window pixels, while drag points are window pixels from the start. A drag takes
 * precedence over a hovered candidate, and with neither there is a hint without an outline.
 */
#include "element_detection/selector_drawing.h"

#include <gtest/gtest.h>

#include "fake_selector.h"

namespace tarn::element_detection {
namespace {

using platform::SelectorDrawing;
using platform::SelectorRect;

// The label sits 28 pixels above the outline and stops at 0 on both axes: top 200 gives 172, while
// top 27 would give -1 and becomes 0. The outline is not clamped, so x -10 stays -10. With the
// origin at (-1920, -1080), screen (0, 0) becomes (1920, 1080).
TEST(SelectorDrawing, TheOutlineInWindowPixelsAndItsLabelAboveItKeptOnScreen) {
    struct Case {
        const char* name;
        platform::ScreenRect screen;
        SelectorCandidate hovered;
        SelectorDrawing expected;
    } cases[] = {
        {"above the outline",
         {0, 0, 1920, 1080},
         testing::window_candidate("Editor  800 x 600", 100, 200, 800, 600),
         {SelectorRect{100, 200, 800, 600}, "Editor  800 x 600", 100, 172}},
        {"less than 28 pixels below the top: at the top edge",
         {0, 0, 1920, 1080},
         testing::window_candidate("Top", 300, 27, 50, 40),
         {SelectorRect{300, 27, 50, 40}, "Top", 300, 0}},
        {"reaching past the left edge: at the left edge",
         {0, 0, 1920, 1080},
         testing::window_candidate("Left", -10, 500, 50, 40),
         {SelectorRect{-10, 500, 50, 40}, "Left", 0, 472}},
        {"monitors left of and above the primary",
         {-1920, -1080, 3840, 2160},
         testing::window_candidate("Primary", 0, 0, 640, 480),
         {SelectorRect{1920, 1080, 640, 480}, "Primary", 1920, 1052}},
        {"at the virtual screen's top-left corner",
         {-1920, -1080, 3840, 2160},
         testing::window_candidate("Corner", -1920, -1080, 640, 480),
         {SelectorRect{0, 0, 640, 480}, "Corner", 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeSelectorState state(c.screen);
        state.hovered = c.hovered;
        EXPECT_EQ(selector_drawing(state), c.expected);
    }
}

TEST(SelectorDrawing, ADragShowsItsRectangleAndSizeWhicheverWayItGoes) {
    NativeSelectorState state({-500, 0, 2000, 1000});
    state.hovered = testing::window_candidate("Editor", 0, 0, 800, 600);
    state.dragging = true;
    for (const auto& [start, end] :
         {std::pair<WindowPoint, WindowPoint>{{400, 300}, {100, 20}}, {{100, 20}, {400, 300}}}) {
        state.drag_start = start;
        state.cursor = end;
        // Both directions give left 100, top 20, width 400 - 100 and height 300 - 20. The origin
        // of -500 must not shift these points, and the label's 20 - 28 is raised to 0.
        EXPECT_EQ(selector_drawing(state),
                  (SelectorDrawing{SelectorRect{100, 20, 300, 280}, "300 x 280", 100, 0}));
    }
}

TEST(SelectorDrawing, WithNothingOutlinedTheHint) {
    NativeSelectorState state({0, 0, 1920, 1080});
    EXPECT_EQ(selector_drawing(state),
              (SelectorDrawing{std::nullopt,
                               "Hover to snap or drag to capture region  Esc to cancel", 24, 24}));
}

}  // namespace
}  // namespace tarn::element_detection
