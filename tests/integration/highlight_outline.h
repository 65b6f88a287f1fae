#pragma once
// The element highlight of a region selection, as the overlay draws it, read from the screen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>

namespace tarn::testing {

// The highlight's dotted outline, as the overlay draws it.
constexpr unsigned long kHighlight = 0x1B2232;
constexpr int kHighlightBorder = 3;

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

// How many of the outline's pixels on each side of the box (its outermost `kHighlightBorder`
// pixels) are the highlight's colour exactly: left, top, right, bottom.
inline std::array<int, 4> outline_marks(Display* display, const Box& box) {
    std::array<int, 4> marks{};
    XImage* image = XGetImage(display, DefaultRootWindow(display), box.x, box.y,
                              static_cast<unsigned>(box.width), static_cast<unsigned>(box.height),
                              AllPlanes, ZPixmap);
    if (!image) return marks;
    const auto marked = [&](int x, int y) { return (XGetPixel(image, x, y) & 0xFFFFFF) == kHighlight; };
    for (int d = 0; d < kHighlightBorder; ++d) {
        for (int y = kHighlightBorder; y < box.height - kHighlightBorder; ++y) {
            marks[0] += marked(d, y);
            marks[2] += marked(box.width - 1 - d, y);
        }
        for (int x = kHighlightBorder; x < box.width - kHighlightBorder; ++x) {
            marks[1] += marked(x, d);
            marks[3] += marked(x, box.height - 1 - d);
        }
    }
    XDestroyImage(image);
    return marks;
}

inline bool outlined(Display* display, const Box& box) {
    const auto marks = outline_marks(display, box);
    return std::all_of(marks.begin(), marks.end(), [](int count) { return count > 0; });
}

inline bool unmarked(Display* display, const Box& box) {
    const auto marks = outline_marks(display, box);
    return std::all_of(marks.begin(), marks.end(), [](int count) { return count == 0; });
}

}  // namespace tarn::testing
