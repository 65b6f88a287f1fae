/*
 * Puts a tray icon on the session bus and answers the panels that draw it. The PNG is decoded once
 * into pixel bytes, then the menu object, the local GTK menu, the item object and a bus name are
 * set up in that order, and the announcement to the watcher is a separate, repeatable step. Panels
 * then read the icon and texts through the property getter and send clicks through the method
 * handler. Both callbacks work on the item's raw address, so the destructor must withdraw the
 * registration before the memory goes.
 */
#include "host/gtk/status_notifier_item.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>

#include "base/format.h"
#include "base/png_codec.h"
#include "host/gtk/gdbus_reply.h"
#include "host/gtk/status_notifier_watcher.h"

namespace tarn::host::gtk {
namespace {

constexpr const char* kItemId = "tarn-screenshot";
// RequestName flag: the bus answers straight away instead of queueing for a taken name, so the
// reply settles which name the item uses.
constexpr guint32 kNameDoNotQueue = 4;
constexpr guint32 kNamePrimaryOwner = 1;
// The bus answers at once unless it is stalled, and start-up waits on this answer.
constexpr int kRequestNameTimeoutMs = 1000;

// GDBus checks incoming calls against this description before the handlers run: wrong argument
// types or unknown properties are refused for us. The types returned by the property getter must
// match the ones declared here.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <method name="ContextMenu"><arg type="i" name="x" direction="in"/><arg type="i" name="y" direction="in"/></method>
    <method name="Activate"><arg type="i" name="x" direction="in"/><arg type="i" name="y" direction="in"/></method>
    <method name="SecondaryActivate"><arg type="i" name="x" direction="in"/><arg type="i" name="y" direction="in"/></method>
    <method name="Scroll"><arg type="i" name="delta" direction="in"/><arg type="s" name="orientation" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg type="s" name="status"/></signal>
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
  </interface>
</node>)xml";

// Distinct names for every item this process exports.
std::atomic<int> next_item_number{1};

// An empty array has no child to infer its type from, so the element type is spelled out.
GVariant* no_pixmaps() {
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

}  // namespace

// Nested in the class so that these plain callback functions can reach the item's private fields.
struct StatusNotifierItem::Calls {
    static GVariant* pixmaps(const StatusNotifierItem& item) {
        // The bytes are copied into the variant, so a reply still being sent does not depend on
        // the item's buffer.
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, item.icon_argb_.data(),
                                                    item.icon_argb_.size(), 1);
        // The @ takes a ready-made variant in place of C values; its floating reference passes to
        // the tuple, and the tuple's to the array, so nothing is released here.
        GVariant* one = g_variant_new("(ii@ay)", static_cast<gint32>(item.icon_width_),
                                      static_cast<gint32>(item.icon_height_), bytes);
        return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &one, 1);
    }

    static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer data) {
        auto& item = *static_cast<StatusNotifierItem*>(data);
        const TraySpec& spec = item.spec_;
        if (g_strcmp0(method, "Activate") == 0) {
            reply_then_run(invocation, nullptr, spec.on_activate);
        } else if (g_strcmp0(method, "SecondaryActivate") == 0) {
            std::function<void()> choose;
            // Without both an entry and a menu handler, the function stays empty. The handler and
            // id are captured by value, so the closure does not refer back to the spec.
            if (!spec.activate_entry.empty() && spec.on_menu) {
                choose = [on_menu = spec.on_menu, id = spec.activate_entry] { on_menu(id); };
            }
            reply_then_run(invocation, nullptr, std::move(choose));
        } else if (g_strcmp0(method, "ContextMenu") == 0) {
            // At the point the panel names, on the screen's root window.
            GdkRectangle at{0, 0, 1, 1};
            g_variant_get(parameters, "(ii)", &at.x, &at.y);
            // This hands the invocation over to GDBus, so it must not be used afterwards. The
            // panel has its answer before the menu opens.
            g_dbus_method_invocation_return_value(invocation, nullptr);
            // Matching north-west corners put the menu's top left at the given point: for 1200, 30
            // it opens rightwards and down from there, unless GTK shifts it to fit the screen.
            gtk_menu_popup_at_rect(GTK_MENU(item.popup_.menu), gdk_get_default_root_window(), &at,
                                   GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
        } else {
            // Scroll: nothing of ours changes with the wheel.
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* name, GError**, gpointer data) {
        const auto& item = *static_cast<const StatusNotifierItem*>(data);
        const std::string property = name;
        if (property == "Category") return g_variant_new_string("ApplicationStatus");
        if (property == "Id") return g_variant_new_string(kItemId);
        if (property == "Title") return g_variant_new_string(item.spec_.tooltip.c_str());
        if (property == "Status") return g_variant_new_string("Active");
        if (property == "WindowId") return g_variant_new_int32(0);
        if (property == "IconPixmap") return pixmaps(item);
        if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap") {
            return no_pixmaps();
        }
        if (property == "ToolTip") {
            // Icon name, pixmaps, title, then body text: only the title is filled.
            return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), item.spec_.tooltip.c_str(), "");
        }
        // False tells panels that a left click should arrive as Activate rather than open the
        // menu.
        if (property == "ItemIsMenu") return g_variant_new_boolean(FALSE);
        if (property == "Menu") return g_variant_new_object_path(kMenuPath);
        // The icon and attention names: the pixmap stands in for a themed icon.
        return g_variant_new_string("");
    }
};

// An early return destroys the half-built item, and the destructor skips the registration and the
// name if they were not reached. The name is requested last, so whoever sees it appear finds the
// objects already exported.
Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::export_on(
    GDBusConnection* connection, const TraySpec& spec) {
    auto decoded = base::decode_png(spec.icon_png);
    if (!decoded) return fail(fmt::format("the tray icon is not a PNG: {}", decoded.error()));

    // The constructor is private, which rules out make_unique.
    std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem(connection, spec));
    const base::RgbaImage& icon = decoded->image;
    item->icon_width_ = icon.width;
    item->icon_height_ = icon.height;
    item->icon_argb_.reserve(icon.rgba.size());
    // Moves alpha to the front of each pixel: 10, 20, 30, 255 becomes 255, 10, 20, 30. Testing i +
    // 3 keeps the reads in range and also copes with an empty buffer.
    for (size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
        item->icon_argb_.insert(item->icon_argb_.end(), {icon.rgba[i + 3], icon.rgba[i],
                                                         icon.rgba[i + 1], icon.rgba[i + 2]});
    }

    auto menu = DbusMenu::export_on(connection, kMenuPath, spec);
    if (!menu) return std::move(menu).take_error();
    item->menu_ = std::move(*menu);
    item->popup_ = build_gtk_tray_menu(spec);

    static const GDBusInterfaceVTable kVTable{
        Calls::on_method_call, Calls::on_get_property, nullptr, {}};
    // Parsed on first use and kept for the life of the process, shared by later items.
    static GDBusNodeInfo* const node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
    GError* error = nullptr;
    // GDBus keeps this raw pointer without owning it. The item lives on the heap, so its address
    // holds when the unique_ptr is handed to the caller.
    item->registration_ = g_dbus_connection_register_object(connection, kPath, node->interfaces[0],
                                                            &kVTable, item.get(), nullptr, &error);
    if (item->registration_ == 0) {
        std::string text = fmt::format("cannot export the tray icon: {}", error->message);
        g_error_free(error);
        return fail(std::move(text));
    }

    // Panels look for items under this name; with the name taken, the unique name will do.
    const std::string wanted =
        fmt::format("org.kde.StatusNotifierItem-{}-{}", ::getpid(), next_item_number++);
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", wanted.c_str(), kNameDoNotQueue),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kRequestNameTimeoutMs, nullptr, nullptr);
    // Zero is not a reply code of the bus, so a timeout or error ends up like a taken name: the
    // unique name is used and nothing is released later.
    guint32 result = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
    }
    item->owns_name_ = result == kNamePrimaryOwner;
    item->bus_name_ =
        item->owns_name_ ? wanted : std::string(g_dbus_connection_get_unique_name(connection));
    return item;
}

StatusNotifierItem::~StatusNotifierItem() {
    // Cancelling does not stop the pending callback from running; it only makes it drop the
    // answer.
    if (registering_) {
        g_cancellable_cancel(registering_);
        g_object_unref(registering_);
    }
    if (owns_name_) {
        // Sent without waiting for an answer, and only for a name this item was granted; a unique
        // name cannot be released.
        g_dbus_connection_call(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "ReleaseName",
                               g_variant_new("(s)", bus_name_.c_str()), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }
    if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
    if (popup_.menu) {
        gtk_widget_destroy(popup_.menu);
        g_object_unref(popup_.menu);
    }
}

void StatusNotifierItem::register_with_watcher(std::function<void(const std::string&)> refused) {
    // Only the newest announcement's answer counts, and none once the item is gone.
    if (registering_) {
        g_cancellable_cancel(registering_);
        g_object_unref(registering_);
    }
    registering_ = g_cancellable_new();
    // Holds everything the callback needs, because the item may be gone by the time it runs.
    struct Pending {
        GCancellable* cancellable;
        std::function<void(const std::string&)> refused;
    };
    // The callback needs its own reference: a newer announcement or the destructor drops the
    // item's while this call is still pending.
    auto* pending = new Pending{G_CANCELLABLE(g_object_ref(registering_)), std::move(refused)};
    g_dbus_connection_call(
        connection_, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
        g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, registering_,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* pending = static_cast<Pending*>(data);
            GError* error = nullptr;
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (reply) {
                g_variant_unref(reply);
            } else {
                // Asks this call's own cancellable, not the error code, so a genuine failure that
                // is delivered after a cancel stays silent too.
                if (!g_cancellable_is_cancelled(pending->cancellable) && pending->refused) {
                    // Cuts the "GDBus.Error:name:" prefix, leaving the watcher's own words.
                    g_dbus_error_strip_remote_error(error);
                    pending->refused(error->message);
                }
                g_error_free(error);
            }
            // Reached on success, failure and cancel alike, so each announcement frees its state
            // once.
            g_object_unref(pending->cancellable);
            delete pending;
        },
        pending);
}

}  // namespace tarn::host::gtk
