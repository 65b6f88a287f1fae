/*
 * Moves the main window on and off the screen for captures, closing, login starts and coming
 * forward. Before a capture the window is hidden, then a probe is polled until it has left the
 * screen, then a fixed pause follows. Closing and login starts choose between hiding and
 * minimizing by whether a tray shows the icon. No state is kept here: each call asks the windows
 * object afresh, and failures to hide or minimize are logged rather than returned.
 */
#include "app/main_window.h"

#include <chrono>
#include <cstdio>

#include "app/app_config.h"

namespace tarn::app {
namespace {

const std::string& main_label() {
    static const std::string label(kMainWindowLabel);
    return label;
}

// A minimized window is off the screen already, like one in the tray.
bool main_window_on_screen_now(host::Windows& windows) {
    return windows.is_visible(main_label()) && !windows.is_minimized(main_label());
}

}  // namespace

void show_main_window(host::Windows& windows) {
    if (!windows.exists(main_label())) return;
    (void)windows.show(main_label());
    (void)windows.unminimize(main_label());
    (void)windows.set_focus(main_label());
}

void hide_main_window(host::Windows& windows, const std::string& reason) {
    if (!windows.exists(main_label())) return;
    if (auto hidden = windows.hide(main_label()); !hidden) {
        std::fprintf(stderr, "[dock] failed to hide main window for %s: %s\n", reason.c_str(),
                     hidden.error().c_str());
    }
}

bool wait_main_window_off_screen(const MainWindowOnScreen& on_screen, base::Sleeper& sleeper,
                                 std::chrono::milliseconds limit) {
    if (!on_screen) return true;
    constexpr std::chrono::milliseconds kPoll{10};
    // The probe is asked before the first sleep, so a window already gone costs no wait. Only the
    // sleeps are counted, not the time the probe takes: a limit of 1000 ms means 100 sleeps and up
    // to 101 probes.
    for (std::chrono::milliseconds waited{0}; on_screen(); waited += kPoll) {
        if (waited >= limit) {
            std::fprintf(stderr, "[dock] the main window is still on screen after %lld ms\n",
                         static_cast<long long>(limit.count()));
            return false;
        }
        sleeper.sleep_for(kPoll);
    }
    return true;
}

bool prepare_main_window_for_capture(host::Windows& windows, base::Sleeper& sleeper,
                                     const MainWindowOnScreen& on_screen,
                                     FocusedMainWindow focused) {
    if (!windows.exists(main_label())) return false;
    // Read before the hide below, after which the answer would no longer tell whether a wait is
    // needed.
    const bool shown = main_window_on_screen_now(windows);
    // With FocusedMainWindow::goes even a focused window is hidden.
    if (focused == FocusedMainWindow::stays && shown && windows.is_focused(main_label())) {
        std::fprintf(stderr,
                     "[capture/window] keeping main window visible \u2014 Tarn is in the "
                     "foreground\n");
        return false;
    }
    hide_main_window(windows, "capture");
    // Time for a shown window to leave the screen and for what it covered to repaint; one
    // already hidden needs none.
    if (!shown) return false;
    // The answer is not used: after a timeout the capture still goes ahead. Without a probe this
    // returns at once and only the pause below remains.
    wait_main_window_off_screen(on_screen, sleeper);
    sleeper.sleep_for(std::chrono::milliseconds(160));
    return true;
}

void put_main_window_away(host::Windows& windows, const TrayShown& tray_shown) {
    // An empty tray_shown counts as a tray being there, so the window is hidden.
    if (!tray_shown || tray_shown()) {
        hide_main_window(windows, "main window close");
        return;
    }
    if (!windows.exists(main_label())) return;
    std::fprintf(stderr, "[dock] no tray shows the icon: minimizing the main window\n");
    if (auto minimized = windows.minimize(main_label()); !minimized) {
        std::fprintf(stderr, "[dock] failed to minimize main window: %s\n",
                     minimized.error().c_str());
    }
}

void start_in_background(host::Windows& windows, const TrayShown& tray_shown) {
    if (!tray_shown || tray_shown()) {
        std::fprintf(stderr, "[startup] launched at login \u2014 staying in system tray\n");
        hide_main_window(windows, "startup launch");
        return;
    }
    if (!windows.exists(main_label())) return;
    std::fprintf(stderr,
                 "[startup] launched at login \u2014 no tray shows the icon: starting minimized\n");
    // Minimized before its first map, so it is mapped straight into the taskbar.
    if (auto minimized = windows.minimize(main_label()); !minimized) {
        // The start goes on after a failed minimize: the window is still shown below, so it can be
        // found.
        std::fprintf(stderr, "[dock] failed to minimize main window: %s\n",
                     minimized.error().c_str());
    }
    (void)windows.show(main_label());
}

bool on_close_requested(host::Windows& windows, const std::string& label,
                        const std::function<bool()>& minimize_to_tray_enabled,
                        const TrayShown& tray_shown, const std::function<void()>& request_quit) {
    // Other windows' closes are not prevented.
    if (label != main_label()) return false;
    if (minimize_to_tray_enabled()) {
        put_main_window_away(windows, tray_shown);
        return true;
    }
    // Hidden first, so the window goes at once while the quit may still wait for the page's
    // answer. The close itself stays prevented, as that page must live on to save.
    hide_main_window(windows, "main window close");
    request_quit();
    return true;
}

}  // namespace tarn::app
