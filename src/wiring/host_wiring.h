// The web-view host, the main window and its page, the gate that holds captures for that page,
// and the one way of quitting.
#pragma once

#include <functional>

#include "app/capture_gate.h"
#include "app/command_bodies.h"
#include "app/forward_after_session.h"
#include "app/main_page_events.h"
#include "app/main_window.h"
#include "app/quit_coordinator.h"
#include "base/result.h"
#include "host/gtk/gtk_host.h"
#include "wiring/app_context.h"

namespace tarn::wiring {

struct HostWiring {
    explicit HostWiring(const AppContext& context);
    HostWiring(const HostWiring&) = delete;
    HostWiring& operator=(const HostWiring&) = delete;

    // The main page starts loading first: its web process and page come up while the rest is
    // built. Nothing it asks is handled before the main loop runs, when every handler is set.
    Status open_main_window();

    void add_to(app::CommandBodies& bodies);

    host::gtk::GtkHost host;
    // Captures wait here for the main page until it listens.
    app::MainPageEvents main_page_events;
    // Called whenever the main page starts loading anew; set once the shortcuts exist.
    std::function<void()> on_main_page_load;
    // Waits for what the program has told a launcher it takes; set while second launches are
    // served.
    std::function<void()> settle_launches;
    // Whether a tray host shows the icon now; closing puts the window away by it. Set once the
    // tray exists; until then the icon counts as shown.
    app::TrayShown tray_shown;
    // Captures asked for while a selection is open are turned away here; its query is set once
    // the selections exist.
    app::CaptureGate capture_gate;
    // What the main page brings forward waits while a selection is open.
    app::ForwardAfterSession forward_after_session{host, capture_gate};
    // Every way of quitting lets the main page write out its library first; the signals reach it
    // through quit_signals.h.
    app::QuitCoordinator quit;
};

}  // namespace tarn::wiring
