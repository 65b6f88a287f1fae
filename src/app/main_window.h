#pragma once

#include <functional>
#include <string>

#include "base/clock.h"
#include "host/windows.h"

namespace tarn::app {

// Shows, unminimizes and focuses the window "main"; a missing window is not an error.
void show_main_window(host::Windows& windows);

// Hides the window "main"; a failure is only logged, naming `reason`.
void hide_main_window(host::Windows& windows, const std::string& reason);

// Gets the main window out of the picture before a selection starts, unless the user is
// working in it (visible, not minimized, focused); after hiding a shown window waits 160 ms.
void prepare_main_window_for_capture(host::Windows& windows, base::Sleeper& sleeper);

// The close request of a window. Returns true when the close is prevented: the main window goes
// to the tray while minimize-to-tray is on.
bool on_close_requested(host::Windows& windows, const std::string& label,
                        const std::function<bool()>& minimize_to_tray_enabled);

}  // namespace tarn::app
