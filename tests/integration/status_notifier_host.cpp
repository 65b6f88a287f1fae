/*
 * Runs a status-notifier watcher on a private bus connection and lets a test act as the panel. A
 * thread owns the main loop that serves incoming registrations, while the test's thread makes
 * blocking calls over the same connection. The two meet in the registration list, guarded by the
 * mutex and announced through the condition variable. The constructor returns once start-up has
 * succeeded or failed; the item and menu calls need a successful start, so check error() first.
 */
#include "status_notifier_host.h"

#include <gio/gio.h>

#include <chrono>
#include <memory>

namespace tarn::testing {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
// Applies to each bus call separately. click() makes four calls in turn (Menu, GetLayout, Menu,
// Event), so it can block for up to 4 x 5000 ms = 20 s.
constexpr int kCallTimeoutMs = 5000;

// GDBus checks incoming calls against this description before the handlers run. A method or
// property must be declared here to be reachable, and a call with other argument types is
// rejected.
constexpr const char* kWatcherXml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>)";

struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// Frees the error, so the caller must not touch it afterwards.
std::string take_error(GError* error) {
    std::string text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

// Nothing clears `failure` on success, so callers should pass in an empty string; click() depends
// on that.
void set_failure(std::string* failure, std::string text) {
    if (failure) *failure = std::move(text);
}

// A blocking call on the watcher's connection; null with `failure` set on error.
VariantPtr call(GDBusConnection* connection, const std::string& service, const std::string& path,
                const char* interface, const char* method, GVariant* arguments,
                const char* reply_type, std::string* failure) {
    GError* error = nullptr;
    // A reply of another type than `reply_type` counts as an error, so callers can unpack a
    // non-null reply without checking its outer shape. A null `reply_type` accepts any reply.
    // Floating `arguments` are consumed by the call.
    GVariant* reply =
        g_dbus_connection_call_sync(connection, service.c_str(), path.c_str(), interface, method,
                                    arguments, reply_type ? G_VARIANT_TYPE(reply_type) : nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (!reply) set_failure(failure, std::string(method) + ": " + take_error(error));
    return VariantPtr(reply);
}

// Runs on the watcher's thread, from the main loop in run(). `argument` is borrowed from
// `parameters` and lives only as long as they do.
void on_method_call(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                    const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                    gpointer data) {
    const gchar* argument = nullptr;
    // Both declared methods take exactly one string, so this unpacking fits either.
    g_variant_get(parameters, "(&s)", &argument);
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
        if (!static_cast<StatusNotifierHost*>(data)->on_registered(sender, argument)) {
            g_dbus_method_invocation_return_dbus_error(invocation, StatusNotifierHost::kRefusalName,
                                                       StatusNotifierHost::kRefusalText);
            return;
        }
        // Sent only after the item has been recorded, and with no destination, so it is a
        // broadcast. A refused item causes no signal.
        g_dbus_connection_emit_signal(connection, nullptr, kWatcherPath, kWatcherName,
                                      "StatusNotifierItemRegistered",
                                      g_variant_new("(s)", argument), nullptr);
    }
    // A host registration arrives here too: it is acknowledged with an empty reply and not
    // recorded.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                          const gchar* name, GError**, gpointer) {
    // Tells items that a panel is present, even though no host needs to have registered.
    if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
    if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
    // Items are looked up by the test itself; panels never read this list here.
    return g_variant_new_strv(nullptr, 0);
}

const GDBusInterfaceVTable kWatcherVTable{on_method_call, on_get_property, nullptr, {}};

}  // namespace

// Waits for run() to report either outcome. The `started_` check covers a thread that reports
// before the wait begins. What run() wrote before reporting is visible here through the mutex.
StatusNotifierHost::StatusNotifierHost() {
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return started_; });
}

StatusNotifierHost::~StatusNotifierHost() {
    // Without a session bus run() returns before it makes a loop, so there is only the thread to
    // join.
    if (loop_) {
        // Through the loop's own context: a quit asked for before the loop has begun to run
        // would be lost, and the join would wait for ever.
        GSource* quit = g_idle_source_new();
        g_source_set_callback(
            quit,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_, nullptr);
        g_source_attach(quit, context_);
        // The context keeps its own reference to the attached source.
        g_source_unref(quit);
    }
    if (thread_.joinable()) thread_.join();
    // Freed only here, after the join: the quit above may still reach them.
    if (loop_) g_main_loop_unref(loop_);
    if (context_) g_main_context_unref(context_);
}

void StatusNotifierHost::run() {
    context_ = g_main_context_new();
    // GDBus delivers object calls to the context that is the thread's default when the object is
    // registered, so this must come before the registration below. Each way out of run() pops it
    // again.
    g_main_context_push_thread_default(context_);
    guint registration = 0;
    GDBusNodeInfo* node = nullptr;
    GError* error = nullptr;

    // Must be called exactly once on each path, or the constructor blocks for ever.
    const auto started = [this](std::string failure) {
        std::lock_guard lock(mutex_);
        error_ = std::move(failure);
        started_ = true;
        changed_.notify_all();
    };

    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address) {
        // A connection of its own, not the process's shared one, so closing it at the end cuts off
        // nobody else.
        connection_ = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
    }
    // Covers both a missing address and a failed connection; `error` is set in either case.
    if (!connection_) {
        started("no session bus: " + take_error(error));
        g_main_context_pop_thread_default(context_);
        return;
    }

    node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
    // Exported before the name is requested, so that a client which sees the name appear finds the
    // object behind it.
    registration = g_dbus_connection_register_object(connection_, kWatcherPath, node->interfaces[0],
                                                     &kWatcherVTable, this, nullptr, &error);
    std::string failure;
    if (registration == 0) {
        failure = "cannot export the watcher: " + take_error(error);
    } else {
        // Refuse to queue: another watcher on the bus would take the items instead of us.
        VariantPtr reply = call(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "RequestName",
                                g_variant_new("(su)", kWatcherName, 4u), "(u)", &failure);
        if (reply) {
            guint32 result = 0;
            g_variant_get(reply.get(), "(u)", &result);
            // In the D-Bus specification 1 means that the caller is now the primary owner. A name
            // already held elsewhere answers 3 when queueing is refused.
            if (result != 1) failure = "another watcher owns the name";
        }
    }

    // Created before started() is called, because the destructor uses `loop_` to decide whether a
    // quit is needed.
    loop_ = g_main_loop_new(context_, FALSE);
    started(failure);
    // Registrations that arrive between owning the name and this line wait in the context and are
    // served once the loop runs. After a failure the loop is skipped and the clean-up follows at
    // once.
    if (failure.empty()) g_main_loop_run(loop_);

    if (registration) g_dbus_connection_unregister_object(connection_, registration);
    g_dbus_node_info_unref(node);
    // Closing the connection also makes the bus release the watcher name.
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    g_main_context_pop_thread_default(context_);
}

// Items already recorded stay and can still be found by wait_for_item().
void StatusNotifierHost::refuse_items() {
    std::lock_guard lock(mutex_);
    refusing_ = true;
}

// Repeated registrations are stored again, not merged. The notification wakes a waiting
// wait_for_item().
bool StatusNotifierHost::on_registered(const std::string& sender, const std::string& argument) {
    std::lock_guard lock(mutex_);
    if (refusing_) return false;
    registrations_.emplace_back(sender, argument);
    changed_.notify_all();
    return true;
}

std::optional<StatusNotifierHost::Item> StatusNotifierHost::wait_for_item(
    pid_t pid, int timeout_ms, const std::string& name_prefix) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // Counts the registrations this call has looked at. It starts at 0, so items that registered
    // before the call are found as well.
    size_t checked = 0;
    std::unique_lock lock(mutex_);
    while (true) {
        while (checked < registrations_.size()) {
            // A copy, since the list may grow and move its elements while the lock is released
            // below.
            const auto [sender, argument] = registrations_[checked++];
            if (argument.rfind(name_prefix, 0) != 0) continue;
            // The watcher's thread needs this mutex to record items, so it is not held during a
            // blocking call. That call has its own time limit, so the whole wait can run past
            // `timeout_ms`.
            lock.unlock();
            VariantPtr reply = call(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                    g_variant_new("(s)", sender.c_str()), "(u)", nullptr);
            lock.lock();
            guint32 owner = 0;
            if (reply) g_variant_get(reply.get(), "(u)", &owner);
            // A failed lookup, such as for a sender that has left the bus, only skips that
            // registration.
            if (reply && static_cast<pid_t>(owner) == pid) {
                // The argument is either the item's object path on the sender's connection, or
                // a bus name whose item sits at the usual path.
                if (!argument.empty() && argument.front() == '/') return Item{sender, argument};
                // From sender ":1.7", the argument "/a/b" gives {":1.7", "/a/b"}, while
                // "org.example.Item" gives {"org.example.Item", "/StatusNotifierItem"}.
                return Item{argument, "/StatusNotifierItem"};
            }
        }
        // A timeout alone does not end the search. If two registrations were checked and a third
        // arrives just at the deadline, 2 != 3 sends the loop round once more; the next wait times
        // out at once with 3 == 3 and gives up.
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout &&
            checked == registrations_.size()) {
            return std::nullopt;
        }
    }
}

std::string StatusNotifierHost::property(const Item& item, const std::string& name,
                                         std::string* failure) {
    VariantPtr reply =
        call(connection_, item.service, item.path, "org.freedesktop.DBus.Properties", "Get",
             g_variant_new("(ss)", kItemInterface, name.c_str()), "(v)", failure);
    // An empty result means failure: an empty string property prints as two quotes.
    if (!reply) return {};
    // Get wraps its value twice: the reply is a tuple holding a variant, which holds the value.
    VariantPtr boxed(g_variant_get_child_value(reply.get(), 0));
    VariantPtr value(g_variant_get_variant(boxed.get()));
    gchar* text = g_variant_print(value.get(), TRUE);
    std::string printed = text;
    g_free(text);
    return printed;
}

std::vector<StatusNotifierHost::Pixmap> StatusNotifierHost::icon_pixmaps(const Item& item,
                                                                         std::string* failure) {
    VariantPtr reply =
        call(connection_, item.service, item.path, "org.freedesktop.DBus.Properties", "Get",
             g_variant_new("(ss)", kItemInterface, "IconPixmap"), "(v)", failure);
    if (!reply) return {};
    VariantPtr boxed(g_variant_get_child_value(reply.get(), 0));
    VariantPtr list(g_variant_get_variant(boxed.get()));
    std::vector<Pixmap> pixmaps;
    // The reply type only promises some variant, so the inner type is checked before the entries
    // are unpacked. An empty list of the right type is a success and leaves `failure` alone.
    if (!g_variant_is_of_type(list.get(), G_VARIANT_TYPE("a(iiay)"))) {
        set_failure(failure,
                    std::string("IconPixmap has type ") + g_variant_get_type_string(list.get()));
        return pixmaps;
    }
    for (gsize i = 0; i < g_variant_n_children(list.get()); ++i) {
        VariantPtr entry(g_variant_get_child_value(list.get(), i));
        Pixmap pixmap;
        g_variant_get_child(entry.get(), 0, "i", &pixmap.width);
        g_variant_get_child(entry.get(), 1, "i", &pixmap.height);
        VariantPtr bytes(g_variant_get_child_value(entry.get(), 2));
        gsize size = 0;
        const auto* data =
            static_cast<const uint8_t*>(g_variant_get_fixed_array(bytes.get(), &size, 1));
        // The bytes are copied as sent, with no change of byte order and no comparison of their
        // count with width and height.
        pixmap.argb.assign(data, data + size);
        pixmaps.push_back(std::move(pixmap));
    }
    return pixmaps;
}

std::optional<std::string> StatusNotifierHost::menu_path(const Item& item, std::string* failure) {
    VariantPtr property =
        call(connection_, item.service, item.path, "org.freedesktop.DBus.Properties", "Get",
             g_variant_new("(ss)", kItemInterface, "Menu"), "(v)", failure);
    if (!property) return std::nullopt;
    VariantPtr boxed(g_variant_get_child_value(property.get(), 0));
    VariantPtr path(g_variant_get_variant(boxed.get()));
    // g_variant_get_string reads object paths as well as plain strings.
    return std::string(g_variant_get_string(path.get(), nullptr));
}

std::vector<StatusNotifierHost::MenuEntry> StatusNotifierHost::menu(const Item& item,
                                                                    std::string* failure) {
    const std::optional<std::string> path = menu_path(item, failure);
    if (!path) return {};
    // The "^as" format needs the closing null to find the end of the array.
    const gchar* wanted[] = {"label", "type", nullptr};
    // Asks for the children of entry 0, the root, one level deep, so submenu contents are not
    // fetched.
    VariantPtr layout = call(connection_, item.service, *path, kMenuInterface, "GetLayout",
                             g_variant_new("(ii^as)", 0, 1, wanted), "(u(ia{sv}av))", failure);
    if (!layout) return {};
    // Child 0 of the reply is the layout's revision. Child 1 is the root as (id, properties,
    // children), so its child 2 is the list wanted here.
    VariantPtr root(g_variant_get_child_value(layout.get(), 1));
    VariantPtr children(g_variant_get_child_value(root.get(), 2));

    std::vector<MenuEntry> entries;
    for (gsize i = 0; i < g_variant_n_children(children.get()); ++i) {
        VariantPtr wrapped(g_variant_get_child_value(children.get(), i));
        VariantPtr child(g_variant_get_variant(wrapped.get()));
        MenuEntry entry;
        g_variant_get_child(child.get(), 0, "i", &entry.id);
        VariantPtr properties(g_variant_get_child_value(child.get(), 1));
        const gchar* text = nullptr;
        // A missing label leaves the text empty, and a missing type leaves the entry an ordinary
        // one. `text` is borrowed from `properties`, so it is copied at once.
        if (g_variant_lookup(properties.get(), "label", "&s", &text)) entry.label = text;
        if (g_variant_lookup(properties.get(), "type", "&s", &text)) {
            entry.separator = g_strcmp0(text, "separator") == 0;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool StatusNotifierHost::click(const Item& item, const std::string& label, std::string* failure) {
    for (const MenuEntry& entry : menu(item, failure)) {
        // The label must match exactly, including any mnemonic underscore: "Quit" does not find
        // "_Quit". With duplicate labels the first entry wins; use click_id() to reach a later
        // one.
        if (entry.separator || entry.label != label) continue;
        return click_id(item, entry.id, failure);
    }
    // Keeps a bus error already reported by menu(), which also returns an empty list.
    if (failure && failure->empty()) *failure = "no menu entry labelled \"" + label + "\"";
    return false;
}

bool StatusNotifierHost::click_id(const Item& item, int32_t id, std::string* failure) {
    const std::optional<std::string> path = menu_path(item, failure);
    if (!path) return false;
    // True means the item answered without an error, not that the action has finished. `id` is not
    // checked against the menu first.
    return call(connection_, item.service, *path, kMenuInterface, "Event",
                g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr,
                failure) != nullptr;
}

bool StatusNotifierHost::activate(const Item& item, std::string* failure) {
    // The item gets 0, 0 as the click position. Even an empty reply is non-null, so success is
    // simply an answer without an error.
    return call(connection_, item.service, item.path, kItemInterface, "Activate",
                g_variant_new("(ii)", 0, 0), nullptr, failure) != nullptr;
}

bool StatusNotifierHost::context_menu(const Item& item, int32_t x, int32_t y,
                                      std::string* failure) {
    // Here the caller's coordinates are passed on unchanged.
    return call(connection_, item.service, item.path, kItemInterface, "ContextMenu",
                g_variant_new("(ii)", x, y), nullptr, failure) != nullptr;
}

bool StatusNotifierHost::secondary_activate(const Item& item, std::string* failure) {
    return call(connection_, item.service, item.path, kItemInterface, "SecondaryActivate",
                g_variant_new("(ii)", 0, 0), nullptr, failure) != nullptr;
}

}  // namespace tarn::testing
