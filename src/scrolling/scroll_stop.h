#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarn::scrolling {

// Why a scrolling capture ended with a picture.
enum class ScrollStop {
    // The content stopped after a shorter last scroll: its end.
    reached_end,
    // The content stopped after a full scroll step, before an end was seen.
    stopped_moving,
    no_reliable_overlap,
    // The content repeats, so how far it moved could not be told.
    ambiguous_shift,
    frame_limit,
    height_limit,
    // The taller picture did not fit in the memory left.
    out_of_memory,
    focus_lost,
    pointer_left,
    cancelled,
};

// The reason as the reply names it: "end", "stopped-moving", "no-overlap", ...
const char* scroll_stop_code(ScrollStop stop);

// How much a capture's picture holds, for its message.
struct ScrollHeld {
    uint32_t frames = 0;
    uint32_t rows = 0;
    uint32_t frame_limit = 0;
};

// What the user is told when the capture stopped before the document's end; nothing for a
// capture that reached it.
std::optional<std::string> scroll_stop_message(ScrollStop stop, const ScrollHeld& held = {});

}  // namespace tarn::scrolling
