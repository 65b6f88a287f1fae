#pragma once

#include <cstdint>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "host/overlay_surfaces.h"
#include "overlay/selection_state.h"

namespace tarn::overlay {

// A rectangle in the pixels of an overlay's own picture, its top-left corner at 0, 0.
struct PictureRect {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;
};

// The pixels that overlay `label` shows inside `rect`, cut from the very picture the window
// draws, so the quick editor has the selection at the release without a picture file:
// {"x", "y", "width", "height", "rgba"}, the rectangle clipped to the picture and its rows of
// red, green, blue and alpha bytes as a byte envelope. Failures: "No overlay metadata available
// for {label}" (no session shows that window), the window's own text, "Overlay screenshot crop
// is empty".
Result<base::Json> get_overlay_region_pixels(SelectionState& state,
                                             host::OverlaySurfaces& surfaces,
                                             const std::string& label, const PictureRect& rect);

}  // namespace tarn::overlay
