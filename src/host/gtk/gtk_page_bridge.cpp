// Calls from the pages to the back end, with their replies, and events from the back end to them.

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/format.h"
#include "host/gtk/gtk_host_state.h"

namespace tarn::host::gtk {

namespace {

std::string escape_json_text(const std::string& text) {
    return base::Json(text).dump();
}

// A string argument for a page's function, which must be UTF-8: our texts are JSON, so they are;
// anything else is mended rather than refused.
GVariant* string_argument(const std::string& text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return g_variant_new_string(text.c_str());
    return g_variant_new_take_string(
        g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
}

// Queued on the main loop, never run inline: the engine's objects are the main thread's. Needs no
// host, so a call dropped as the program winds down is still settled if the loop runs again.
void later_on_main(std::function<void()> fn) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)),
        [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// A page's call waiting for its answer: the engine's reply and the script context its message
// was read in, each held once and let go once. However many copies of the answer the call's
// handlers make, the reply is sent at most once: a second send would let go of both again, and
// the engine would go on using a script context already freed. A call dropped unanswered is
// answered so when its last copy goes.
class PendingReply {
  public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(reply), context_(context) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
        if (!answered_.exchange(true))
            send(reply_, context_, R"({"error":"The host dropped the call unanswered"})");
    }

    void answer(std::string envelope) {
        if (answered_.exchange(true)) {
            std::fprintf(stderr,
                         "[bridge] a page call was answered twice; the second answer is dropped\n");
            return;
        }
        send(reply_, context_, std::move(envelope));
    }

  private:
    static void send(WebKitScriptMessageReply* reply, JSCContext* context, std::string envelope) {
        later_on_main([reply, context, envelope = std::move(envelope)] {
            JSCValue* value = jsc_value_new_string(context, envelope.c_str());
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
            g_object_unref(context);
            webkit_script_message_reply_unref(reply);
        });
    }

    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    std::atomic<bool> answered_{false};
};

// The length of a page's string as its script counts it, read without copying the string out;
// nothing when the engine cannot tell.
std::optional<size_t> script_length(JSCValue* value) {
    JSCValue* length = jsc_value_object_get_property(value, "length");
    const double count = jsc_value_to_double(length);
    g_object_unref(length);
    if (!(count >= 0)) return std::nullopt;
    return static_cast<size_t>(count);
}

// The first `count` characters of a page's string, as UTF-8.
std::string script_start(JSCValue* value, size_t count) {
    JSCContext* context = jsc_value_get_context(value);
    JSCValue* bounds[] = {jsc_value_new_number(context, 0),
                          jsc_value_new_number(context, static_cast<double>(count))};
    JSCValue* start = jsc_value_object_invoke_methodv(value, "slice", 2, bounds);
    for (JSCValue* bound : bounds) g_object_unref(bound);
    std::string text;
    if (jsc_value_is_string(start)) {
        gchar* raw = jsc_value_to_string(start);
        text = raw;
        g_free(raw);
    }
    g_object_unref(start);
    return text;
}

}  // namespace

gboolean GtkHostCallbacks::on_message_with_reply(WebKitUserContentManager*, JSCValue* value,
                                                 WebKitScriptMessageReply* reply, gpointer data) {
    auto* view = static_cast<GtkHost::View*>(data);
    GtkHost::PageMessage message;
    if (jsc_value_is_string(value)) {
        // A message too long for its command is refused by its length and the command its start
        // names: neither copied out whole nor parsed.
        const auto& limits = view->host->options_.message_limits;
        const std::optional<size_t> length = limits ? script_length(value) : std::nullopt;
        if (length && *length > limits->ordinary()) {
            const std::string start = script_start(value, kMessageStartChars);
            message.refused = limits->refusal(command_at_start(start), *length);
        }
        if (!message.refused) {
            gchar* raw = jsc_value_to_string(value);
            message.text = raw;
            g_free(raw);
        }
        message.length = length.value_or(message.text.size());
    }
    webkit_script_message_reply_ref(reply);
    JSCContext* context = jsc_value_get_context(value);
    g_object_ref(context);
    view->host->on_message(view, std::move(message), reply, context);
    return TRUE;
}

Status GtkHost::emit_json(const std::string& event, std::string payload_json) {
    deliver({}, event, payload_json);
    return {};
}

Status GtkHost::emit_json_to(const std::string& label, const std::string& event,
                             std::string payload_json) {
    deliver(label, event, payload_json);
    return {};
}

void GtkHost::deliver(const std::string& only_label, const std::string& event,
                      const std::string& payload_json) {
    // Event and payload reach the page as the function's arguments, not as text of a script:
    // nothing in them is read as code, and a capture's megabytes are neither escaped here nor
    // parsed as a literal there.
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "event", string_argument(event));
    g_variant_builder_add(&builder, "{sv}", "payloadText", string_argument(payload_json));
    std::shared_ptr<GVariant> arguments(g_variant_ref_sink(g_variant_builder_end(&builder)),
                                        g_variant_unref);
    run_on_main([this, only_label, arguments] {
        static constexpr char kDispatch[] =
            "window.__TARN_DISPATCH__ && window.__TARN_DISPATCH__(event, payloadText);";
        for (const auto& [label, view] : views_) {
            if (!only_label.empty() && label != only_label) continue;
            // No page hears it until the view is made anew.
            if (view->process_gone) continue;
            webkit_web_view_call_async_javascript_function(view->web_view, kDispatch, -1,
                                                           arguments.get(), nullptr, nullptr,
                                                           nullptr, nullptr, nullptr);
        }
    });
}

void GtkHost::on_message(View* view, PageMessage message, void* reply_handle, void* js_context) {
    auto pending = std::make_shared<PendingReply>(
        static_cast<WebKitScriptMessageReply*>(reply_handle), static_cast<JSCContext*>(js_context));
    const std::string uri =
        webkit_web_view_get_uri(view->web_view) ? webkit_web_view_get_uri(view->web_view) : "";
    const std::string origin = page_origin();

    PageCall call;
    call.window_label = view->label;
    call.from_own_origin = uri.rfind(origin + "/", 0) == 0;
    // The reply reaches WebKit on the main thread, exactly once.
    auto answer = [pending](Result<std::string> result) {
        pending->answer(result ? "{\"ok\":" + *result + "}"
                               : "{\"error\":" + escape_json_text(result.error()) + "}");
    };

    auto refuse = [&answer](const std::string& why) {
        std::fprintf(stderr, "[bridge] %s\n", why.c_str());
        answer(fail(why));
    };
    if (message.refused) {
        refuse(*message.refused);
        return;
    }
    auto parsed = base::parse_json(message.text);
    if (!parsed || !parsed->is_object() || !parsed->contains("command") ||
        !(*parsed)["command"].is_string()) {
        answer(fail("malformed command message"));
        return;
    }
    call.command = (*parsed)["command"].get<std::string>();
    // The command the message's start named took its length; the one it parsed to must as well.
    if (options_.message_limits) {
        if (auto refused = options_.message_limits->refusal(call.command, message.length)) {
            refuse(*refused);
            return;
        }
    }
    call.args = parsed->contains("args") ? (*parsed)["args"] : base::Json::object();
    call.reply = std::move(answer);
    if (!call_handler_) {
        call.reply(fail(fmt::format("Command {} not found", call.command)));
        return;
    }
    call_handler_(std::move(call));
}

}  // namespace tarn::host::gtk
