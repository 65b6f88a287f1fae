#pragma once

#include <memory>
#include <string>

#include "platform/selector_window.h"

namespace tarn::platform::x11 {

inline constexpr const char* kSelectorWindowClass = "TarnNativeRegionSelector";

// The selector as an override-redirect window over the root window, drawn with cairo from a
// server-side copy of its picture, on a connection of its own used by one thread.
// Failures: "Cannot open X display '…'", "The screen's visual is not supported",
// "Failed to create the selector window: {}", "Failed to grab the pointer: another program
// holds it", "Failed to grab the keyboard: another program holds it".
Result<std::unique_ptr<SelectorWindow>> open_x11_selector_window(
    const SelectorWindowSpec& spec, const std::string& display_name = {});

}  // namespace tarn::platform::x11
