#pragma once

#include <cstdint>

#include "scrolling/scroll_config.h"

namespace tarn::scrolling {

// A strip at the right edge of the view that does not move with the content: a scroll bar, or
// an overlay scrolling indicator that shows only while the view scrolls. It is told from the
// frames as they come, since an overlay indicator is absent from the first one. The strip is
// left out of every comparison and cut from the picture, so that no copy of it stands at a seam.

// How far in from the right edge such a strip reaches, at most.
inline constexpr uint32_t kStillStripReach = 40;

// The columns from the right edge over which the frames differ in rows where nothing else
// differs: a thumb that moved beside a still header, an indicator over a blank line. 0 when
// there are none, or the frames are too narrow to have such a strip.
uint32_t strip_changed_alone(const Frame& previous, const Frame& current);

// The columns from the right edge, within the reach, that do not follow the content's move:
// some row of the current frame's scrolling rows [top, end) is not what the previous frame
// showed `shift` rows further down. 0 when every column follows.
uint32_t strip_left_behind(const Frame& previous, const Frame& current, uint32_t top, uint32_t end,
                           uint32_t shift);

// The frame with its `strip` rightmost columns painted one colour: they then agree in any two
// frames.
Frame with_strip_blanked(Frame frame, uint32_t strip);

}  // namespace tarn::scrolling
