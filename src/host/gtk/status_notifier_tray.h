#pragma once

#include <memory>
#include <string>

#include "host/gtk/gtk_tray.h"
#include "host/gtk/status_notifier_item.h"
#include "host/tray.h"

typedef struct _GDBusConnection GDBusConnection;

namespace tarn::host::gtk {

// The tray icon: our own status-notifier item, which answers a left click, while a watcher owns
// its name on the session bus and takes the item; the indicator library's icon while none does,
// or when the item cannot be exported or is refused (that one falls back to a classic tray icon
// by itself). The watcher's name is followed, so the two trade places when a panel ends or
// starts.
class StatusNotifierTray final : public Tray {
  public:
    explicit StatusNotifierTray(TrayLog log = {}) : log_(std::move(log)) {}
    ~StatusNotifierTray() override;
    StatusNotifierTray(const StatusNotifierTray&) = delete;
    StatusNotifierTray& operator=(const StatusNotifierTray&) = delete;

    Status create(TraySpec spec) override;

    // Whether the indicator stands in for the item now.
    bool showing_fallback() const { return fallback_shown_; }

    // Whether a tray host shows the icon now: a panel's status-notifier host has taken our item,
    // or, while the indicator stands in, a classic system tray takes its icon. Asks the bus or
    // the display; call on the main thread.
    bool shown() const;

    struct Calls;

  private:
    void on_watcher_appeared();
    void on_watcher_vanished();
    // Shows the indicator in place of the item, logging `why` the first time it takes over.
    void show_fallback(const std::string& why);

    TraySpec spec_;
    TrayLog log_;
    bool created_ = false;
    GDBusConnection* connection_ = nullptr;
    unsigned watch_ = 0;
    std::unique_ptr<StatusNotifierItem> item_;
    std::unique_ptr<GtkTray> fallback_;
    bool fallback_shown_ = false;
    // The item went to a running watcher from `create` itself; the name watch's first report of
    // that same watcher then announces nothing more.
    bool announced_at_create_ = false;
};

}  // namespace tarn::host::gtk
