#include "host/gtk/gdbus_reply.h"

#include <gio/gio.h>

#include <cstdint>
#include <deque>
#include <utility>

namespace tarn::host::gtk {
namespace {

// What waits for its answer to be on its way, in the order the calls came. A flush completes on a
// thread of the pool, so two flushes may finish in either order; each completion runs everything
// queued up to its own call, whose answers were written before its own. Main context only.
struct Waiting {
    uint64_t number;
    std::function<void()> then;
};
std::deque<Waiting>& waiting() {
    static std::deque<Waiting> queue;
    return queue;
}
uint64_t next_number = 0;

void run_up_to(uint64_t number) {
    auto& queue = waiting();
    while (!queue.empty() && queue.front().number <= number) {
        auto then = std::move(queue.front().then);
        queue.pop_front();
        if (then) then();
    }
}

}  // namespace

void reply_then_run(GDBusMethodInvocation* invocation, GVariant* reply,
                    std::function<void()> then) {
    GDBusConnection* connection =
        G_DBUS_CONNECTION(g_object_ref(g_dbus_method_invocation_get_connection(invocation)));
    g_dbus_method_invocation_return_value(invocation, reply);
    const uint64_t number = next_number++;
    waiting().push_back({number, std::move(then)});
    g_dbus_connection_flush(
        connection, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            (void)g_dbus_connection_flush_finish(G_DBUS_CONNECTION(source), result, nullptr);
            auto* number = static_cast<uint64_t*>(data);
            run_up_to(*number);
            delete number;
            g_object_unref(source);
        },
        new uint64_t(number));
}

}  // namespace tarn::host::gtk
