/*
 * Puts the reason a capture ended into words: a short fixed code for the reply and a sentence for
 * the user. Both switches list each ScrollStop value and have no default, so a new value needs a
 * case in both, and compilers that check enum switches can point out a forgotten one. In the
 * message switch a case either returns its own result or sets the text that the shared sentence at
 * the end wraps.
 */
#include "scrolling/scroll_stop.h"

#include <string>

#include "base/format.h"

namespace tarn::scrolling {

const char* scroll_stop_code(ScrollStop stop) {
    switch (stop) {
        case ScrollStop::reached_end:
            return "end";
        case ScrollStop::stopped_moving:
            return "stopped-moving";
        case ScrollStop::no_reliable_overlap:
            return "no-overlap";
        case ScrollStop::ambiguous_shift:
            return "ambiguous-shift";
        case ScrollStop::frame_limit:
            return "frame-limit";
        case ScrollStop::height_limit:
            return "height-limit";
        case ScrollStop::out_of_memory:
            return "out-of-memory";
        case ScrollStop::focus_lost:
            return "focus-lost";
        case ScrollStop::pointer_left:
            return "pointer-left";
        case ScrollStop::cancelled:
            return "cancelled";
    }
    // Reached only with a value outside the enumerators; it gives the function a result on every
    // path.
    return "end";
}

namespace {

// 12848 as "12,848".
std::string with_thousands(uint32_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in front of a digit when the digits left, this one included, are a multiple
        // of three. In "12848" that holds at index 2, with three left. The test for i > 0 keeps
        // "848" from becoming ",848".
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

}  // namespace

std::optional<std::string> scroll_stop_message(ScrollStop stop, const ScrollHeld& held) {
    const char* why = nullptr;
    switch (stop) {
        case ScrollStop::reached_end:
            // No value means there is nothing to tell the user, and the caller can leave the
            // message out.
            return std::nullopt;
        case ScrollStop::stopped_moving:
            why = "the window stopped moving before its end was reached";
            break;
        case ScrollStop::no_reliable_overlap:
            why = "the next screen could not be matched reliably to the one before";
            break;
        case ScrollStop::ambiguous_shift:
            why = "the window's content repeats, so how far it scrolled could not be told";
            break;
        // Only this case reads the held counts, so for the other reasons the default argument is
        // enough. With a limit of 50 and 12848 rows it speaks of "the first 12,848 rows, from 50
        // frames".
        case ScrollStop::frame_limit:
            // The rest of the document lies beyond the picture: say how far it got.
            return fmt::format(
                "Scrolling capture stopped early: it reached the limit of {} frames per capture. "
                "The picture holds the first {} rows, from {} frames; the rest of the window's "
                "content was not captured.",
                held.frame_limit, with_thousands(held.rows), held.frames);
        case ScrollStop::height_limit:
            // The number is part of the text, not taken from held, so a change of the height limit
            // has to be repeated here.
            why = "the picture reached the height limit of 30000 rows";
            break;
        case ScrollStop::out_of_memory:
            why = "there was not enough memory for a taller picture";
            break;
        case ScrollStop::focus_lost:
            why = "the window lost the input focus";
            break;
        case ScrollStop::pointer_left:
            why = "the pointer left the window";
            break;
        case ScrollStop::cancelled:
            // Returned whole, because the shared sentence would say that the capture "stopped
            // early".
            return "Scrolling capture cancelled. The picture holds what was captured until then.";
    }
    return fmt::format(
        "Scrolling capture stopped early: {}. The picture holds what was captured until then.",
        why);
}

}  // namespace tarn::scrolling
