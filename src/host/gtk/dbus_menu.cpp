/*
 * Answers a panel's bus calls about the tray menu straight from the TraySpec, without a copy of
 * the entries. Registration hands GDBus the menu's address, and each call comes back with it to
 * one dispatcher, which checks the item id, builds the answer as a GVariant and replies. Clicks
 * differ: the action is taken out of the spec first and runs only after the reply has been
 * flushed. The item id is the entry's position plus one, so the spec's list must keep its order
 * and length while the menu is exported.
 */
#include "host/gtk/dbus_menu.h"

#include <gio/gio.h>

#include <vector>

#include "base/format.h"
#include "host/gtk/gdbus_reply.h"

namespace tarn::host::gtk {
namespace {

// Each GetLayout answer carries this same number, so a panel sees no newer layout to fetch.
constexpr guint32 kRevision = 1;
// Reported to the panel as the Version property.
constexpr guint32 kProtocolVersion = 3;

constexpr const char* kMenuXml = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
  </interface>
</node>)xml";

// An underscore marks a mnemonic in menu labels; ours are plain text.
std::string escape_label(const std::string& label) {
    std::string out;
    for (char c : label) {
        // Doubling makes the panel show a literal underscore: save_as goes out as save__as.
        if (c == '_') out += '_';
        out += c;
    }
    return out;
}

// Tells whether the caller asked for this property; an empty list asks for all of them.
bool wanted(GVariant* names, const char* name) {
    if (g_variant_n_children(names) == 0) return true;
    GVariantIter iter;
    g_variant_iter_init(&iter, names);
    const gchar* each = nullptr;
    while (g_variant_iter_next(&iter, "&s", &each)) {
        if (g_strcmp0(each, name) == 0) return true;
    }
    return false;
}

}  // namespace

// Nested in DbusMenu so that these callbacks can read its private spec_, while the header needs no
// GLib types for them.
struct DbusMenu::Calls {
    // Valid ids run from 0, the root, to the number of entries: with three entries, 0 to 3 pass
    // while -1 and 4 fail. The functions below index the entry list without a check of their own,
    // so an id from the bus must pass here first.
    static bool known(const DbusMenu& menu, gint32 id) {
        return id >= 0 && static_cast<size_t>(id) <= menu.spec_.menu.size();
    }

    // The item's properties as a{sv}, limited to `names` unless that is empty.
    static GVariant* properties(const DbusMenu& menu, gint32 id, GVariant* names) {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
        const auto add = [&](const char* name, GVariant* value) {
            if (wanted(names, name)) {
                g_variant_builder_add(&builder, "{sv}", name, value);
            } else {
                // The value arrives with a floating reference that no builder will take over, so
                // it is sunk and dropped here; otherwise it would leak.
                g_variant_unref(g_variant_ref_sink(value));
            }
        };
        if (id == 0) {
            add("children-display", g_variant_new_string("submenu"));
        } else {
            // Ids start at 1 and the list at 0, so id 3 reads menu[2].
            const TrayMenuEntry& entry = menu.spec_.menu[static_cast<size_t>(id) - 1];
            if (entry.is_separator()) {
                add("type", g_variant_new_string("separator"));
            } else {
                add("label", g_variant_new_string(escape_label(entry.label).c_str()));
                add("enabled", g_variant_new_boolean(TRUE));
            }
            add("visible", g_variant_new_boolean(TRUE));
        }
        // The result is floating: the container it is put into takes it over, and a caller that
        // keeps it must sink it.
        return g_variant_builder_end(&builder);
    }

    // Builds the item with its properties and children. A depth of 0 gives the item alone, a
    // positive one counts down per level, and a negative one stays as it is and means no limit. As
    // only the root has children, 1 and -1 give the same answer for it: with three entries, the
    // root and three childless items.
    static GVariant* layout(const DbusMenu& menu, gint32 id, gint32 depth, GVariant* names) {
        GVariantBuilder children;
        g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
        if (id == 0 && depth != 0) {
            for (size_t i = 1; i <= menu.spec_.menu.size(); ++i) {
                g_variant_builder_add(
                    &children, "v",
                    layout(menu, static_cast<gint32>(i), depth > 0 ? depth - 1 : depth, names));
            }
        }
        // The child list is present even when empty, because the reply's type demands it. Passing
        // the builder's address also ends the builder.
        return g_variant_new("(i@a{sv}av)", id, properties(menu, id, names), &children);
    }

    // Runs a "clicked" on a choosable entry after the reply; other events change nothing.
    static std::function<void()> event_action(const DbusMenu& menu, gint32 id, const gchar* event) {
        // The root is turned away before the lookup below, where id 0 would index the list at
        // minus one.
        if (id == 0 || g_strcmp0(event, "clicked") != 0) return {};
        const TrayMenuEntry& entry = menu.spec_.menu[static_cast<size_t>(id) - 1];
        if (entry.is_separator() || !menu.spec_.on_menu) return {};
        // The callback and the entry's id are captured by value, so the action does not touch the
        // menu when it runs later, after the reply.
        return [on_menu = menu.spec_.on_menu, choice = entry.id] { on_menu(choice); };
    }

    // Answers the call with an error, which uses up the invocation; the caller must return without
    // a second reply.
    static void unknown_item(GDBusMethodInvocation* invocation, gint32 id) {
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.DBus.Error.InvalidArgs",
            fmt::format("the tray menu has no item {}", id).c_str());
    }

    // Each path must answer the invocation exactly once. GDBus has already matched the arguments
    // against the signatures in kMenuXml, so the format strings here must agree with that XML, as
    // must the types of the replies.
    static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer data) {
        const auto& menu = *static_cast<const DbusMenu*>(data);
        if (g_strcmp0(method, "GetLayout") == 0) {
            gint32 parent = 0, depth = 0;
            GVariant* names = nullptr;
            g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
            if (known(menu, parent)) {
                g_dbus_method_invocation_return_value(
                    invocation,
                    g_variant_new("(u@(ia{sv}av))", kRevision, layout(menu, parent, depth, names)));
            } else {
                unknown_item(invocation, parent);
            }
            g_variant_unref(names);
        } else if (g_strcmp0(method, "GetGroupProperties") == 0) {
            GVariant* ids = nullptr;
            GVariant* names = nullptr;
            g_variant_get(parameters, "(@ai@as)", &ids, &names);
            std::vector<gint32> chosen;
            GVariantIter iter;
            g_variant_iter_init(&iter, ids);
            gint32 id = 0;
            while (g_variant_iter_next(&iter, "i", &id)) {
                // Unknown ids are left out without an error; the other items are still answered.
                if (known(menu, id)) chosen.push_back(id);
            }
            // No ids asks for every item.
            if (g_variant_n_children(ids) == 0) {
                for (size_t i = 0; i <= menu.spec_.menu.size(); ++i)
                    chosen.push_back(static_cast<gint32>(i));
            }
            GVariantBuilder builder;
            g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ia{sv})"));
            for (gint32 each : chosen) {
                g_variant_builder_add(&builder, "(i@a{sv})", each, properties(menu, each, names));
            }
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(a(ia{sv}))", &builder));
            g_variant_unref(ids);
            g_variant_unref(names);
        } else if (g_strcmp0(method, "GetProperty") == 0) {
            gint32 id = 0;
            const gchar* name = nullptr;
            g_variant_get(parameters, "(i&s)", &id, &name);
            if (!known(menu, id)) return unknown_item(invocation, id);
            // A list with just this name lets properties() do the filtering, so GetProperty and
            // the group calls cannot disagree about a value.
            GVariant* names = g_variant_ref_sink(g_variant_new_strv(&name, 1));
            GVariant* all = g_variant_ref_sink(properties(menu, id, names));
            // The lookup returns a reference of its own, so the value outlives the dictionary
            // released next. It is null when the item lacks the property, such as a label on a
            // separator.
            GVariant* value = g_variant_lookup_value(all, name, nullptr);
            g_variant_unref(all);
            g_variant_unref(names);
            if (!value) {
                g_dbus_method_invocation_return_dbus_error(
                    invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                    fmt::format("the tray menu's item {} has no property {}", id, name).c_str());
                return;
            }
            // Wrapping the value takes another reference, so the one from the lookup is still ours
            // to release.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
            g_variant_unref(value);
        } else if (g_strcmp0(method, "Event") == 0) {
            gint32 id = 0;
            const gchar* event = nullptr;
            g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
            if (!known(menu, id)) return unknown_item(invocation, id);
            // The action may be empty, for a hover or a separator; the reply goes out all the
            // same.
            reply_then_run(invocation, nullptr, event_action(menu, id, event));
        } else if (g_strcmp0(method, "EventGroup") == 0) {
            GVariantIter* events = nullptr;
            g_variant_get(parameters, "(a(isvu))", &events);
            GVariantBuilder errors;
            g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
            std::vector<std::function<void()>> actions;
            gint32 id = 0;
            const gchar* event = nullptr;
            while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
                if (known(menu, id)) {
                    // Clicks are collected rather than run here, so that the single reply for the
                    // whole group goes out before the first of them.
                    if (auto action = event_action(menu, id, event)) actions.push_back(action);
                } else {
                    // An unknown id is reported back and does not stop the remaining events.
                    g_variant_builder_add(&errors, "i", id);
                }
            }
            g_variant_iter_free(events);
            // The actions run in the order of the events in the group.
            reply_then_run(invocation, g_variant_new("(ai)", &errors), [actions] {
                for (const auto& action : actions) action();
            });
        } else if (g_strcmp0(method, "AboutToShow") == 0) {
            gint32 id = 0;
            g_variant_get(parameters, "(i)", &id);
            if (!known(menu, id)) return unknown_item(invocation, id);
            // The entries do not change, so no item needs an update before it is shown.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
        } else if (g_strcmp0(method, "AboutToShowGroup") == 0) {
            GVariantIter* ids = nullptr;
            g_variant_get(parameters, "(ai)", &ids);
            GVariantBuilder errors;
            g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
            gint32 id = 0;
            while (g_variant_iter_next(ids, "i", &id)) {
                if (!known(menu, id)) g_variant_builder_add(&errors, "i", id);
            }
            g_variant_iter_free(ids);
            // The first list, of items to update, is empty for the same reason as in AboutToShow;
            // the second names the unknown ids.
            g_dbus_method_invocation_return_value(
                invocation,
                g_variant_new("(@aiai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                              &errors));
        } else {
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                fmt::format("the tray menu has no method {}", method).c_str());
        }
    }

    static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* name, GError**, gpointer) {
        if (g_strcmp0(name, "Version") == 0) return g_variant_new_uint32(kProtocolVersion);
        if (g_strcmp0(name, "TextDirection") == 0) return g_variant_new_string("ltr");
        if (g_strcmp0(name, "Status") == 0) return g_variant_new_string("normal");
        // This leaves IconThemePath, as GDBus asks only for properties declared in kMenuXml; the
        // empty list names no extra icon folders.
        return g_variant_new_strv(nullptr, 0);
    }
};

// The connection is kept as a plain pointer without a reference, so it must outlive the menu,
// whose destructor still uses it.
Result<std::unique_ptr<DbusMenu>> DbusMenu::export_on(GDBusConnection* connection,
                                                      const std::string& path,
                                                      const TraySpec& spec) {
    static const GDBusInterfaceVTable kVTable{
        Calls::on_method_call, Calls::on_get_property, nullptr, {}};
    // Parsed on the first export and kept for the life of the process, shared by later menus.
    static GDBusNodeInfo* const node = g_dbus_node_info_new_for_xml(kMenuXml, nullptr);
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<DbusMenu> menu(new DbusMenu(connection, spec));
    GError* error = nullptr;
    // GDBus keeps the raw address as the callbacks' data, so the object must stay where it is on
    // the heap; moving the unique_ptr does not move it.
    menu->registration_ = g_dbus_connection_register_object(
        connection, path.c_str(), node->interfaces[0], &kVTable, menu.get(), nullptr, &error);
    // Zero means failure, and the destructor then has nothing to unregister.
    if (menu->registration_ == 0) {
        std::string text = fmt::format("cannot export the tray menu: {}", error->message);
        g_error_free(error);
        return fail(std::move(text));
    }
    return menu;
}

// Ends the registration before the memory goes, as calls arriving later would reach a dead menu.
DbusMenu::~DbusMenu() {
    if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
}

}  // namespace tarn::host::gtk
