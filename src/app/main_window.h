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

// Gets the main window out of the picture before a selection starts, unless the user is
// working in it (visible, not minimized, focused); after hiding a shown window waits until the
// server has taken it off the screen and then 160 ms.
void prepare_main_window_for_capture(host::Windows& windows, base::Sleeper& sleeper,
                                     const MainWindowOnScreen& on_screen = {});

// Gets the main window out of the picture of a capture command, whatever its state; when it was
// on the screen (visible and not minimized) waits until the server has taken it off and then
// 160 ms for what it covered to repaint. One in the tray, minimized or never shown needs no wait.
void hide_main_window_for_capture(host::Windows& windows, base::Sleeper& sleeper,
                                  const MainWindowOnScreen& on_screen = {});

// Whether a tray host shows the program's icon now, so that a window hidden to the tray can be
// brought back from it.
using TrayShown = std::function<bool()>;

// Puts the main window away while the program goes on: hides it to the tray when a tray shows
// the icon; minimizes it where none does, as a hidden window could then never be found again.
void put_main_window_away(host::Windows& windows, const TrayShown& tray_shown);

// The close request of a window. Returns true when the close is prevented: the main window is
// put away (put_main_window_away) while minimize-to-tray is on; else it is hidden and the program
// ends through `request_quit`, the one road out, which lets the page save first.
bool on_close_requested(host::Windows& windows, const std::string& label,
                        const std::function<bool()>& minimize_to_tray_enabled,
                        const TrayShown& tray_shown, const std::function<void()>& request_quit);

}  // namespace tarn::app
