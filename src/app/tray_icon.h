#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "base/rgba_image.h"

namespace tarn::app {

inline constexpr uint32_t kTrayIconSize = 32;

// The application's mark at 32 x 32: a dark navy rounded square, the four corner brackets of a
// capture frame (the top-right one accent red, the others light grey) around "TS", the T in
// red and the S in white. Transparent outside the square. The tray's icon and every window's.
base::RgbaImage tray_icon_pixels();

// The same picture as PNG bytes, as the tray takes it.
Result<std::vector<uint8_t>> tray_icon_png();

}  // namespace tarn::app
