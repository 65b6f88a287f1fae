#pragma once

#include <functional>
#include <string>

#include "app/main_page_events.h"
#include "app/quit_coordinator.h"
#include "diagnostics/event_kind.h"

namespace tarn::app {

struct WebProcessGoneDeps {
    MainPageEvents& page_events;
    QuitCoordinator& quit;
    // Counts the occurrence in the diagnostics.
    std::function<void(diagnostics::EventKind)> record;
    // Ends a selection in progress, whose overlay pages went as well, and shows the main window.
    std::function<void()> end_selection;
    std::function<void(const std::string&)> err;
};

// The pages' web process ended under them and the host loads every page anew: captures wait for
// the main page until its new document listens, a quit waits for the old one no longer, and a
// selection in progress ends. On the main thread.
void on_web_process_gone(const WebProcessGoneDeps& deps, const std::string& reason);

}  // namespace tarn::app
