// The tray icon goes up first, while the rest is built behind it; a choice made in its menu
// meanwhile waits until the program attaches its handlers.
#pragma once

#include "app/tray_menu.h"
#include "base/result.h"
#include "host/gtk/status_notifier_tray.h"

namespace tarn::wiring {

class TrayFirst {
  public:
    TrayFirst();
    TrayFirst(const TrayFirst&) = delete;
    TrayFirst& operator=(const TrayFirst&) = delete;

    // Why the icon could not go up, if it could not.
    Status attach(const app::TrayDeps& deps);

    // Whether a tray host shows the icon now.
    bool shown() const { return created_.ok() && tray_.shown(); }

  private:
    app::TrayHandlers handlers_;
    host::gtk::StatusNotifierTray tray_;
    Status created_;
};

}  // namespace tarn::wiring
