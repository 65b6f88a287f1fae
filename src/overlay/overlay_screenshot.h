#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "base/rgba_image.h"
#include "overlay/selection_state.h"
#include "platform/screen.h"

namespace tarn::overlay {

struct ScreenBox;
using LogLine = std::function<void(const std::string&)>;

// Captures the box around all monitors into the session's slot, unless the session has ended
// meanwhile. Failures: "Invalid region size", the capture's own text.
Status capture_session_screenshot(SelectionState& state, platform::Screen& screen, uint64_t session,
                                  const ScreenBox& box, const LogLine& err_line);

// "get_overlay_screenshot" for the window `label`: its picture file in region mode, else its
// part of the session's capture as a PNG data URL.
Result<base::Json> get_overlay_screenshot(SelectionState& state, const std::string& label);

// The overlay's part of the session's capture. Failures: "Failed to rebuild overlay screenshot
// buffer", "Overlay screenshot crop is empty".
Result<base::RgbaImage> cut_overlay_crop(const SessionScreenshot& shot,
                                         const OverlayMetadata& overlay);

// {"dataUrl", "width", "height", "offsetX", "offsetY"}, the size and offsets from `overlay`.
Result<base::Json> encode_overlay_crop(std::span<const uint8_t> rgba, uint32_t width,
                                       uint32_t height, const OverlayMetadata& overlay);

}  // namespace tarn::overlay
