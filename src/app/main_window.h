#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "base/clock.h"
#include "host/windows.h"

namespace tarn::app {

// Shows, unminimizes and focuses the window "main"; a missing window is not an error.
void show_main_window(host::Windows& windows);

// Hides the window "main"; a failure is only logged, naming `reason`.
void hide_main_window(host::Windows& windows, const std::string& reason);

// Whether the display server still shows the main window (or the frame around it).
using MainWindowOnScreen = std::function<bool()>;

// After a hide: waits until the server has taken the main window off the screen, polling every
// 10 ms for at most `limit`, as a busy machine may take longer than any fixed wait. Answers
// whether it went; without a probe answers true at once.
bool wait_main_window_off_screen(const MainWindowOnScreen& on_screen, base::Sleeper& sleeper,
                                 std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

// Whether a capture leaves the main window where it is when the user is working in it (visible,
// not minimized, focused): a selection does, as its frozen picture shows the window; a capture
// command's picture never holds it.
enum class FocusedMainWindow { stays, goes };

// Gets the main window, and the dialogs that belong to it, out of the picture before a capture.
// When it was on the screen (visible and not minimized), waits until the server has taken it off
// and then 160 ms for what it covered to repaint; one in the tray, minimized or never shown needs
// no wait. Answers whether it took a window off the screen.
bool prepare_main_window_for_capture(host::Windows& windows, base::Sleeper& sleeper,
                                     const MainWindowOnScreen& on_screen = {},
                                     FocusedMainWindow focused = FocusedMainWindow::stays);

// Whether a tray host shows the program's icon now, so that a window hidden to the tray can be
// brought back from it.
using TrayShown = std::function<bool()>;

// Puts the main window away while the program goes on: hides it to the tray when a tray shows
// the icon; minimizes it where none does, as a hidden window could then never be found again.
void put_main_window_away(host::Windows& windows, const TrayShown& tray_shown);

// A start by the login entry with minimize-to-tray on: the main window stays in the tray when a
// tray shows the icon, and starts minimized where none does, so that it can still be found.
void start_in_background(host::Windows& windows, const TrayShown& tray_shown);

// The close request of a window. Returns true when the close is prevented: the main window is
// put away (put_main_window_away) while minimize-to-tray is on; else it is hidden and the program
// ends through `request_quit`, the one road out, which lets the page save first.
bool on_close_requested(host::Windows& windows, const std::string& label,
                        const std::function<bool()>& minimize_to_tray_enabled,
                        const TrayShown& tray_shown, const std::function<void()>& request_quit);

}  // namespace tarn::app
