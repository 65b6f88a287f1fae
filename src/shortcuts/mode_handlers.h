#pragma once

#include <array>

#include "host/global_shortcuts.h"

namespace tarn::shortcuts {

// One handler per capture mode, in the order of app::kCaptureModes: fullscreen, monitor, region,
// window, scrolling.
using ModeHandlers = std::array<host::ShortcutHandler, 5>;

}  // namespace tarn::shortcuts
