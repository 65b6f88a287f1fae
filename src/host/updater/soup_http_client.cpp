/*
 * Runs blocking GET requests on top of libsoup's asynchronous calls. get() builds a context,
 * session, message and cancellable for one request, iterates the context until each step has its
 * result, and hands the body to the sink in chunks. The timers, the redirect check and stop_all()
 * end a request by recording a reason and cancelling it; the waiting step then finishes with an
 * error, which get() translates into that reason. Threads share stopped_ and running_, both
 * guarded by mutex_.
 */
#include "host/updater/soup_http_client.h"

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <vector>

#include "base/format.h"
#include "host/updater/url_policy.h"

namespace tarn::host::updater {
namespace {

constexpr size_t kChunkBytes = 64 * 1024;
constexpr const char* kStoppedText = "stopped: the program is quitting";

// Drops the one reference an Owned pointer took over. unique_ptr skips the deleter for null, so a
// failed constructor call can be held and tested.
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, ObjectUnref>;

// Makes a fresh main context the thread's default for one request, so libsoup's callbacks run
// here, while this thread waits, and nowhere else.
class PrivateContext {
  public:
    PrivateContext() : context_(g_main_context_new()) {
        g_main_context_push_thread_default(context_);
    }
    // Runs what is still queued, such as the cleanup after a cancel, while the context is still
    // the thread's default. FALSE means it does not block: the loop ends once nothing is ready.
    // get() declares the context first, so the session and message are released before this.
    ~PrivateContext() {
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    PrivateContext(const PrivateContext&) = delete;
    PrivateContext& operator=(const PrivateContext&) = delete;

    GMainContext* get() const { return context_; }

  private:
    GMainContext* context_;
};

// One asynchronous step, awaited by iterating the private context.
struct Pending {
    // Stays null until ready() has run, which is what wait() tests. A second step on the same
    // object would seem finished at once, so each read makes a new one. The object's address is
    // the callback's data, so it must not go out of scope before the wait ends.
    GAsyncResult* result = nullptr;

    static void ready(GObject*, GAsyncResult* result, gpointer data) {
        // GIO may release the result once the callback returns, so a reference is kept for the
        // finish call.
        static_cast<Pending*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
    }
    void wait(GMainContext* context) {
        while (result == nullptr) g_main_context_iteration(context, TRUE);
    }
    ~Pending() {
        if (result != nullptr) g_object_unref(result);
    }
};

// Shared by the timers and the redirect check: any may end the request.
struct Abort {
    GCancellable* cancellable = nullptr;
    bool timed_out = false;
    std::string refused;
    // The rate check: bytes of the body so far, and as of the last check.
    uint64_t received = 0;
    // Both counters are touched on the request's thread alone, as the rate timer fires while that
    // thread iterates its context; they need no lock.
    uint64_t received_at_last_check = 0;
    uint64_t least_bytes = 0;
    bool too_slow = false;

    static gboolean on_deadline(gpointer data) {
        auto* abort = static_cast<Abort*>(data);
        // The reason is recorded before cancelling, so it is already there when the cancelled step
        // reports its error.
        abort->timed_out = true;
        g_cancellable_cancel(abort->cancellable);
        return G_SOURCE_REMOVE;
    }
    static gboolean on_rate_check(gpointer data) {
        auto* abort = static_cast<Abort*>(data);
        // Windows follow one another and each is judged alone. With least_bytes 1000, going from
        // 5000 to 5900 received is 900 and cancels; reaching 6000 would pass. `received` only
        // grows, so the subtraction cannot wrap.
        if (abort->received - abort->received_at_last_check < abort->least_bytes) {
            abort->too_slow = true;
            g_cancellable_cancel(abort->cancellable);
            return G_SOURCE_REMOVE;
        }
        abort->received_at_last_check = abort->received;
        return G_SOURCE_CONTINUE;
    }
    // A redirect must not lead from https to plain http (or anywhere else refused).
    static void on_restarted(SoupMessage* message, gpointer data) {
        auto* abort = static_cast<Abort*>(data);
        // The message already carries the new target when this signal comes, so cancelling here
        // stops the request before the redirect is followed to its end.
        gchar* uri = g_uri_to_string(soup_message_get_uri(message));
        if (auto allowed = check_update_url(uri); !allowed) {
            abort->refused = allowed.error();
            g_cancellable_cancel(abort->cancellable);
        }
        g_free(uri);
    }
};

// Takes ownership of the error and copies its text before freeing it. The caller's own pointer is
// not reset and must not be used afterwards.
std::string take_message(GError* error) {
    std::string text = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

// A timer on the request's own context, gone with it.
class Timer {
  public:
    Timer(GMainContext* context, std::chrono::milliseconds interval, GSourceFunc fn, gpointer data)
        : source_(g_timeout_source_new(static_cast<guint>(interval.count()))) {
        g_source_set_callback(source_, fn, data, nullptr);
        // Attached to the given context rather than the global default one, so the callback runs
        // while the request's thread waits.
        g_source_attach(source_, context);
    }
    ~Timer() {
        // Unreferencing alone would not stop the timer, since the context holds its own reference.
        // Destroying detaches it, and is harmless for a source that has already removed itself.
        g_source_destroy(source_);
        g_source_unref(source_);
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

  private:
    GSource* source_;
};

}  // namespace

SoupHttpClient::SoupHttpClient(std::string user_agent, std::chrono::seconds stall_timeout)
    : user_agent_(std::move(user_agent)), stall_timeout_(stall_timeout) {}

// Final for this client: nothing clears stopped_, so later requests are refused. It queues the
// cancels and returns without waiting for the requests to end.
void SoupHttpClient::stop_all() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    // Cancelling runs libsoup's handlers on the cancelling thread, where they would tear down a
    // connection the request's thread is reading: so each request cancels itself, on its own
    // context. A request leaves running_ before its context goes, so the context is alive here.
    for (const auto& [cancellable, context] : running_) {
        GSource* cancel = g_idle_source_new();
        // The source owns a reference to the cancellable and drops it when destroyed, so the
        // pointer stays valid even if get() finishes before the callback runs.
        g_source_set_callback(
            cancel,
            [](gpointer data) -> gboolean {
                g_cancellable_cancel(static_cast<GCancellable*>(data));
                return G_SOURCE_REMOVE;
            },
            g_object_ref(cancellable), g_object_unref);
        g_source_attach(cancel, context);
        g_source_unref(cancel);
    }
}

Status SoupHttpClient::get(const std::string& url, const TransferLimits& limits, BodySink& sink) {
    if (auto allowed = check_update_url(url); !allowed) return allowed;
    const std::optional<std::chrono::milliseconds> deadline = limits.deadline;

    PrivateContext context;
    // The session's "timeout" limits how long a connection may stay silent. A server that keeps
    // trickling bytes is left to the deadline and the rate check.
    Owned<SoupSession> session(
        soup_session_new_with_options("user-agent", user_agent_.c_str(), "timeout",
                                      static_cast<guint>(stall_timeout_.count()), nullptr));
    // Lengths and signatures are about the bytes as served; no transparent decompression.
    soup_session_remove_feature_by_type(session.get(), SOUP_TYPE_CONTENT_DECODER);

    Owned<SoupMessage> message(soup_message_new("GET", url.c_str()));
    if (!message) return fail(fmt::format("\"{}\" is not a valid URL", url));
    Owned<GCancellable> cancellable(g_cancellable_new());
    {
        // The test and the registration share one lock. Either stop_all() finds this request in
        // running_, or the request sees stopped_; split apart, a stop could fall between them and
        // be missed.
        std::lock_guard lock(mutex_);
        if (stopped_) return fail(kStoppedText);
        running_.emplace(cancellable.get(), context.get());
    }
    Abort abort;
    abort.cancellable = cancellable.get();
    abort.least_bytes = limits.least_bytes;
    g_signal_connect(message.get(), "restarted", G_CALLBACK(Abort::on_restarted), &abort);

    std::optional<Timer> deadline_timer;
    // Started before sending, so the deadline spans the whole request, body included.
    if (deadline) deadline_timer.emplace(context.get(), *deadline, Abort::on_deadline, &abort);
    std::optional<Timer> rate_timer;
    bool body_begun = false;

    // Wrapped in a lambda so that each return inside it still passes through the cleanup below.
    auto outcome = [&]() -> Status {
        auto failure = [&](GError* error) -> Status {
            // Taken first because the error must be freed even when another reason wins. Every
            // kind of cancel gives the same GIO error, so the recorded reasons are tried in turn,
            // a stop before the others, and libsoup's text is the fallback.
            std::string cause = take_message(error);
            if (stopped()) return fail(kStoppedText);
            if (abort.timed_out) {
                const auto ms = deadline->count();
                return fail(body_begun ? fmt::format("not complete within {} ms", ms)
                                       : fmt::format("no answer within {} ms", ms));
            }
            if (abort.too_slow) {
                return fail(fmt::format("fewer than {} bytes arrived in {} ms", limits.least_bytes,
                                        limits.window.count()));
            }
            if (!abort.refused.empty()) return fail(abort.refused);
            return fail(cause);
        };

        Pending sent;
        soup_session_send_async(session.get(), message.get(), G_PRIORITY_DEFAULT, cancellable.get(),
                                Pending::ready, &sent);
        sent.wait(context.get());
        GError* error = nullptr;
        Owned<GInputStream> stream(soup_session_send_finish(session.get(), sent.result, &error));
        if (!stream) return failure(error);

        const guint status = soup_message_get_status(message.get());
        // A bad status ends the request before the sink has seen anything.
        if (status < 200 || status > 299) {
            return fail(fmt::format("the server answered {} {}", status,
                                    soup_message_get_reason_phrase(message.get())));
        }
        SoupMessageHeaders* headers = soup_message_get_response_headers(message.get());
        std::optional<uint64_t> length;
        // Without this test a chunked answer would report a length of 0, which looks like an empty
        // body; the sink gets no length instead.
        if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
            length = static_cast<uint64_t>(soup_message_headers_get_content_length(headers));
        }
        if (auto accepted = sink.started(length); !accepted) return accepted;
        body_begun = true;
        // The rate timer starts only now, so the server's time to answer does not count as
        // slowness.
        if (limits.least_bytes > 0 && limits.window.count() > 0) {
            rate_timer.emplace(context.get(), limits.window, Abort::on_rate_check, &abort);
        }

        // The sink gets whole buffers, as before; each read counts for the rate as it comes.
        std::vector<uint8_t> buffer(kChunkBytes);
        while (true) {
            size_t filled = 0;
            bool ended = false;
            // A short read is not the end; only a count of 0 is. A body of 100000 bytes reaches
            // the sink as 65536 and then 34464. One of exactly 65536 gives a single chunk, as the
            // next round ends with nothing filled.
            while (filled < buffer.size() && !ended) {
                Pending read;
                g_input_stream_read_async(stream.get(), buffer.data() + filled,
                                          buffer.size() - filled, G_PRIORITY_DEFAULT,
                                          cancellable.get(), Pending::ready, &read);
                read.wait(context.get());
                const gssize count = g_input_stream_read_finish(stream.get(), read.result, &error);
                if (count < 0) return failure(error);
                filled += static_cast<size_t>(count);
                abort.received += static_cast<uint64_t>(count);
                ended = count == 0;
            }
            if (filled > 0) {
                // The buffer is reused for the next round, so the sink must finish with the bytes
                // or copy them before returning.
                if (auto taken = sink.chunk({buffer.data(), filled}); !taken) return taken;
            }
            if (ended) return {};
        }
    }();

    // The context is iterated once more when it is destroyed, and no timer may fire by then.
    deadline_timer.reset();
    rate_timer.reset();
    if (!outcome) {
        // The body may be half read at this point, so the connection is given up rather than left
        // open.
        g_cancellable_cancel(cancellable.get());
        soup_session_abort(session.get());
    }
    // `abort` was declared after the message and dies before it, so the handler must not outlive
    // this function's use of it.
    g_signal_handlers_disconnect_by_data(message.get(), &abort);
    {
        std::lock_guard lock(mutex_);
        running_.erase(cancellable.get());
    }
    return outcome;
}

// Takes mutex_ itself, which is not recursive, so it must not be called with the lock held.
bool SoupHttpClient::stopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
}

}  // namespace tarn::host::updater
