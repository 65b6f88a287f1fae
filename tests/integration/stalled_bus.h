/*
 * Joins two GDBus connections over a socket pair, so that tests can see how a bus client copes
 * when replies never come. The constructor runs both halves of the handshake, the server's on a
 * short-lived thread, and leaves either a live client or an error text. From then on a filter on
 * the server side answers Hello and drops the rest, so a call made through the client ends by its
 * own timeout or cancellation, or when the connection closes.
 */
#pragma once

#include <gio/gio.h>
#include <sys/socket.h>

#include <string>
#include <thread>

namespace tarn::testing {

// A message bus that greets a client and then never answers again, as a bus daemon that hangs
// does. `client()` is a bus connection to it with the unique name kUniqueName.
class StalledBus {
  public:
    static constexpr const char* kUniqueName = ":1.1";

    // On failure client() is null and error() holds the reason, so check them before use.
    StalledBus() {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
            error_ = "no socket pair";
            return;
        }
        GIOStream* server_end = stream_of(ends[0]);
        GIOStream* client_end = stream_of(ends[1]);
        // Both ends must take part in the handshake at once.
        std::thread server([&] {
            gchar* guid = g_dbus_generate_guid();
            // Message processing is held back until the filter is in place. Otherwise the client's
            // Hello could arrive unfiltered and get an error reply.
            server_ = g_dbus_connection_new_sync(
                server_end, guid,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_SERVER |
                                                  G_DBUS_CONNECTION_FLAGS_DELAY_MESSAGE_PROCESSING),
                nullptr, nullptr, nullptr);
            g_free(guid);
            if (!server_) return;
            g_dbus_connection_add_filter(server_, greet_only, nullptr, nullptr);
            g_dbus_connection_start_message_processing(server_);
        });
        GError* error = nullptr;
        // The bus flag makes this call send Hello and block for the answer, so it succeeds only
        // after greet_only has replied.
        client_ = g_dbus_connection_new_sync(
            client_end, nullptr,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        // The other thread writes server_, so nothing here may read it before this join.
        server.join();
        if (!client_) {
            error_ = error ? error->message : "no connection";
            if (error) g_error_free(error);
        }
        g_object_unref(server_end);
        g_object_unref(client_end);
    }
    ~StalledBus() {
        for (GDBusConnection* connection : {client_, server_}) {
            if (!connection) continue;
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
    }
    StalledBus(const StalledBus&) = delete;
    StalledBus& operator=(const StalledBus&) = delete;

    GDBusConnection* client() const { return client_; }
    const std::string& error() const { return error_; }

  private:
    // The socket takes over `fd` and closes it when finalised; the stream keeps the socket alive
    // after the unref.
    static GIOStream* stream_of(int fd) {
        GSocket* socket = g_socket_new_from_fd(fd, nullptr);
        GIOStream* stream = G_IO_STREAM(g_socket_connection_factory_create_connection(socket));
        g_object_unref(socket);
        return stream;
    }

    // Answers the client's Hello and swallows every other message.
    static GDBusMessage* greet_only(GDBusConnection* connection, GDBusMessage* message,
                                    gboolean incoming, gpointer) {
        // Outgoing messages pass unchanged, or the Hello reply itself would be dropped.
        if (!incoming) return message;
        if (g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
            g_strcmp0(g_dbus_message_get_member(message), "Hello") == 0) {
            GDBusMessage* reply = g_dbus_message_new_method_reply(message);
            g_dbus_message_set_body(reply, g_variant_new("(s)", kUniqueName));
            g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE,
                                           nullptr, nullptr);
            g_object_unref(reply);
        }
        g_object_unref(message);
        // Null ends the handling here. If the message were handed back, GDBus would answer the
        // call with an error and the caller would not hang.
        return nullptr;
    }

    GDBusConnection* server_ = nullptr;
    GDBusConnection* client_ = nullptr;
    std::string error_;
};

}  // namespace tarn::testing
