#include "host/gtk/gdbus_reply.h"

#include <gio/gio.h>

namespace tarn::host::gtk {

void reply_then_run(GDBusMethodInvocation* invocation, GVariant* reply,
                    std::function<void()> then) {
    GDBusConnection* connection =
        G_DBUS_CONNECTION(g_object_ref(g_dbus_method_invocation_get_connection(invocation)));
    g_dbus_method_invocation_return_value(invocation, reply);
    g_dbus_connection_flush(
        connection, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            (void)g_dbus_connection_flush_finish(G_DBUS_CONNECTION(source), result, nullptr);
            auto* run = static_cast<std::function<void()>*>(data);
            if (*run) (*run)();
            delete run;
            g_object_unref(source);
        },
        new std::function<void()>(std::move(then)));
}

}  // namespace tarn::host::gtk
