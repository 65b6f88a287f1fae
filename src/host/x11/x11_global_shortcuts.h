#pragma once

#include <memory>
#include <string>

#include "host/global_shortcuts.h"
#include "host/main_thread.h"

namespace tarn::host::x11 {

// Global shortcuts as passive key grabs on the root window. The service has an X connection and
// a thread of its own, so a registration never waits for the main thread: a caller may hold a
// lock that the main thread is waiting for. Handlers are posted to the main loop.
class X11GlobalShortcuts final : public GlobalShortcuts {
  public:
    // An empty name opens $DISPLAY. Without a display every registration fails with the reason.
    explicit X11GlobalShortcuts(MainThread& main_thread, const std::string& display_name = {});
    ~X11GlobalShortcuts() override;
    X11GlobalShortcuts(const X11GlobalShortcuts&) = delete;
    X11GlobalShortcuts& operator=(const X11GlobalShortcuts&) = delete;

    bool is_registered(const Shortcut& shortcut) override;
    Status register_shortcut(const Shortcut& shortcut, ShortcutHandler handler) override;
    Status unregister_all() override;
    Status set_paused(bool paused) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarn::host::x11
