#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/result.h"
#include "element_detection/selector_candidates.h"
#include "platform/screen.h"
#include "platform/selector_window.h"

namespace tarn::element_detection {

struct NativeSelectorDeps {
    platform::Screen& screen;
    platform::SelectorWindowFactory open_window;
    SelectorCandidates& candidates;
    base::Clock& clock;
    std::function<void(const std::string&)> err_line;
};

// How a selector ended: what the user chose (nothing when cancelled) and the frozen picture of
// the virtual screen the choice was made on.
struct NativeSelection {
    std::optional<SelectorCandidate> chosen;
    platform::RgbaImage frozen;
    platform::ScreenRect virtual_screen;
};

// The smallest rectangle around every monitor. Failure: "Invalid virtual screen bounds" when it
// is empty or beyond 32-bit screen coordinates.
Result<platform::ScreenRect> virtual_screen_bounds(const std::vector<platform::Monitor>& monitors);

// Freezes the virtual screen, shows the selector window over it with the candidate under the
// pointer already outlined, and takes the user's inputs until a click, a drag or a cancel ends
// it; the window is gone when this returns. Setting `stop` cancels it. Failures: "Failed to get
// monitors: {}", "Invalid virtual screen bounds", "Failed to freeze the screen: {}", and the
// window's own texts.
Result<NativeSelection> run_native_selector(const NativeSelectorDeps& deps,
                                            const std::atomic<bool>& stop);

}  // namespace tarn::element_detection
