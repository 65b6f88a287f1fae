#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "host/gtk/dbus_menu.h"
#include "host/gtk/gtk_tray_menu.h"
#include "host/tray.h"

typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;

namespace tarn::host::gtk {

using TrayLog = std::function<void(const std::string& line)>;

// The tray icon as a status-notifier item of our own on the session bus. Activate (a left click)
// calls `spec.on_activate`, SecondaryActivate (a middle click) chooses `spec.activate_entry`,
// ContextMenu pops the menu up here, and the menu is also served over dbusmenu for panels that
// draw it themselves. Nothing shows until the item is announced to a watcher.
class StatusNotifierItem {
  public:
    static constexpr const char* kPath = "/StatusNotifierItem";
    static constexpr const char* kMenuPath = "/MenuBar";

    // `spec` must outlive the item. Calls arrive on the caller's thread-default main context.
    // Fails when the icon is not a PNG or the objects cannot be exported.
    static Result<std::unique_ptr<StatusNotifierItem>> export_on(GDBusConnection* connection,
                                                                 const TraySpec& spec);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // Announces the item to the watcher that owns the watcher name now. `refused` gets the
    // watcher's error text when it turns the item down or cannot be reached; a newer
    // announcement or the item's end drops the answer to an older one.
    void register_with_watcher(std::function<void(const std::string& why)> refused);
    // The name the item is announced by.
    const std::string& bus_name() const { return bus_name_; }

    struct Calls;

  private:
    StatusNotifierItem(GDBusConnection* connection, const TraySpec& spec)
        : connection_(connection), spec_(spec) {}

    GDBusConnection* connection_;
    const TraySpec& spec_;
    uint32_t icon_width_ = 0;
    uint32_t icon_height_ = 0;
    // The icon's pixels as ARGB32 in network byte order, as the protocol carries them.
    std::vector<uint8_t> icon_argb_;
    std::string bus_name_;
    bool owns_name_ = false;
    unsigned registration_ = 0;
    // The announcement waiting for the watcher's answer.
    GCancellable* registering_ = nullptr;
    std::unique_ptr<DbusMenu> menu_;
    GtkTrayMenu popup_;
};

}  // namespace tarn::host::gtk
