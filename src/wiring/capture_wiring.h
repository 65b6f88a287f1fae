// The screen, the windows on it, and the capture commands that take pictures of them.
#pragma once

#include "app/capture_commands.h"
#include "app/main_window.h"
#include "base/clock.h"
#include "capture/capture_context.h"
#include "capture/capture_intake.h"
#include "platform/linux/freed_memory.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_shown_window.h"
#include "platform/x11/x11_window_system.h"
#include "wiring/app_context.h"
#include "wiring/host_wiring.h"
#include "wiring/services_wiring.h"

namespace tarn::wiring {

struct CaptureWiring {
    CaptureWiring(const AppContext& context, HostWiring& host, ServicesWiring& services);
    CaptureWiring(const CaptureWiring&) = delete;
    CaptureWiring& operator=(const CaptureWiring&) = delete;

    // A capture's buffers go back to the system a second after it, not to the pools for good.
    app::Reply capture_screen(const app::CaptureScreenArgs& args,
                              platform::linux_desktop::FreedMemoryRelease& freed_memory);

    base::SystemClock clock;
    base::ThreadSleeper sleeper;
    platform::x11::X11Screen screen;
    platform::x11::X11WindowSystem window_system;
    const capture::CaptureContext context;
    // What the server shows of the main window, asked over a connection of its own that every
    // poll reuses.
    platform::x11::X11ShownWindow main_window_shown;
    const app::MainWindowOnScreen main_window_on_screen;
    // "library/intake" of the application's local data folder.
    capture::CaptureIntake intake;
    app::CaptureCommands commands;
};

}  // namespace tarn::wiring
