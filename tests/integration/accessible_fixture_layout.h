/*
 * Works out the size of a test window and the place of its controls from one number, the count of
 * small buttons, so that whoever builds the window and whoever checks it get the same rectangles.
 */
#pragma once

#include <vector>

namespace tarn::testing {

inline constexpr const char* kFixtureTitle = "Accessible fixture";
// The grid of many small buttons, below the named controls.
inline constexpr int kGridCell = 10;
inline constexpr int kGridColumns = 100;
inline constexpr int kGridTop = 330;

struct FixtureControl {
    const char* label;
    // Inside the window's own area (without the frame).
    int x;
    int y;
    int width;
    int height;
    bool text_area = false;
};

struct FixtureLayout {
    int width;
    int height;
    std::vector<FixtureControl> controls;
};

inline int grid_x(int index) {
    return 10 + (index % kGridColumns) * (kGridCell + 2);
}
// Cells are 12 apart, gap included: index 205 is column 5 of row 2, at x 70 and y 354.
inline int grid_y(int index) {
    return kGridTop + (index / kGridColumns) * (kGridCell + 2);
}

inline FixtureLayout fixture_layout(int widgets) {
    // Rounds up, so 101 widgets take 2 rows and the height is 330 + 24 + 10 = 364.
    const int rows = (widgets + kGridColumns - 1) / kGridColumns;
    const int height = widgets > 0 ? grid_y(0) + rows * (kGridCell + 2) + 10 : 320;
    return {widgets > 0 ? 1220 : 640,
            height,
            {{"Alpha", 20, 20, 120, 40},
             {"Beta", 160, 20, 120, 40},
             {"Gamma", 300, 20, 120, 40},
             {"Notes", 20, 100, 400, 200, true}}};
}

}  // namespace tarn::testing
