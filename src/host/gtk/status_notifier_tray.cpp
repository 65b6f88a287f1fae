#include "host/gtk/status_notifier_tray.h"

#include <gio/gio.h>

#include "base/format.h"
#include "host/gtk/status_notifier_watcher.h"

namespace tarn::host::gtk {

struct StatusNotifierTray::Calls {
    static void appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        static_cast<StatusNotifierTray*>(data)->on_watcher_appeared();
    }
    static void vanished(GDBusConnection*, const gchar*, gpointer data) {
        static_cast<StatusNotifierTray*>(data)->on_watcher_vanished();
    }
};

namespace {

// One round trip to the bus, before the main loop runs.
bool watcher_running(GDBusConnection* connection) {
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

// Whether the watcher says a host (the part of a panel that draws the items) is registered with
// it: a watcher may run with no panel to show what it holds.
bool watcher_has_host(GDBusConnection* connection) {
    GVariant* reply = g_dbus_connection_call_sync(
        connection, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (!reply) return false;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool registered =
        g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return registered;
}

}  // namespace

bool StatusNotifierTray::shown() const {
    if (fallback_shown_) return GtkTray::classic_tray_present();
    if (!item_ || !connection_) return false;
    return watcher_has_host(connection_);
}

StatusNotifierTray::~StatusNotifierTray() {
    if (watch_) g_bus_unwatch_name(watch_);
    item_.reset();
    fallback_.reset();
    if (connection_) g_object_unref(connection_);
}

Status StatusNotifierTray::create(TraySpec spec) {
    if (created_) return fail("the tray icon exists already");
    if (spec.icon_png.empty()) return fail("the tray icon has no picture");
    created_ = true;
    spec_ = std::move(spec);

    GError* error = nullptr;
    connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!connection_) {
        if (log_) log_(fmt::format("[tray] no session bus: {}", error->message));
        g_error_free(error);
        on_watcher_vanished();
        return {};
    }
    auto item = StatusNotifierItem::export_on(connection_, spec_);
    if (!item) {
        // Without our item the indicator is the only way back to a window hidden in the tray.
        show_fallback(fmt::format("the status notifier item failed: {}", item.error()));
        if (!fallback_shown_) return std::move(item).take_error();
        return {};
    }
    item_ = std::move(*item);
    // Announced now when a watcher runs, so the icon is up while the rest of the program is
    // still being built, not once its main loop first reports the watcher.
    if (watcher_running(connection_)) {
        on_watcher_appeared();
        announced_at_create_ = true;
    }
    // Reports the watcher's presence once soon, then every change.
    watch_ =
        g_bus_watch_name_on_connection(connection_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       Calls::appeared, Calls::vanished, this, nullptr);
    return {};
}

void StatusNotifierTray::on_watcher_appeared() {
    if (announced_at_create_) {
        announced_at_create_ = false;
        return;
    }
    if (fallback_shown_) {
        fallback_->set_shown(false);
        fallback_shown_ = false;
    }
    item_->register_with_watcher([this](const std::string& why) {
        show_fallback(fmt::format("the status notifier watcher refused the icon: {}", why));
    });
}

void StatusNotifierTray::on_watcher_vanished() {
    announced_at_create_ = false;
    show_fallback("no status notifier watcher on the session bus");
}

void StatusNotifierTray::show_fallback(const std::string& why) {
    if (fallback_shown_) return;
    if (log_) log_(fmt::format("[tray] {}: using the indicator", why));
    if (!fallback_) {
        auto tray = std::make_unique<GtkTray>();
        if (auto created = tray->create(spec_); !created) {
            if (log_) log_(fmt::format("[tray] the indicator failed: {}", created.error()));
            return;
        }
        fallback_ = std::move(tray);
    } else {
        fallback_->set_shown(true);
    }
    fallback_shown_ = true;
}

}  // namespace tarn::host::gtk
