// Answers the requests for our URI schemes from the handlers the host was given.

#include <memory>

#include "host/gtk/channel_request.h"
#include "host/gtk/gtk_host_state.h"

namespace tarn::host::gtk {

namespace {

// As large as the file service reads.
constexpr size_t kMaxChannelBodyBytes = size_t{512} << 20;

void finish_with(WebKitURISchemeRequest* request, const Result<SchemeResponse>& result) {
    SchemeResponse response;
    if (result) {
        response = *result;
    } else {
        response.status = 404;
        response.content_type = "text/plain";
        response.body = std::make_shared<const std::string>(result.error());
    }
    if (!response.body) response.body = std::make_shared<const std::string>();
    // The bytes stay owned by the shared body until WebKit has read them.
    auto* keep = new std::shared_ptr<const std::string>(response.body);
    GBytes* bytes = g_bytes_new_with_free_func(
        response.body->data(), response.body->size(),
        [](gpointer p) { delete static_cast<std::shared_ptr<const std::string>*>(p); }, keep);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* reply =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body->size()));
    webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
    if (!response.content_type.empty()) {
        webkit_uri_scheme_response_set_content_type(reply, response.content_type.c_str());
    }
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(reply, headers);
    webkit_uri_scheme_request_finish_with_response(request, reply);
    g_object_unref(reply);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* context = static_cast<SchemeContext*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!*context->handler) {
        finish_with(request, fail("no handler for this scheme"));
        return;
    }
    finish_with(request, (*context->handler)(uri ? uri : ""));
}

// The calling window is known by its web view, as for messages.
void GtkHostCallbacks::on_channel_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* host = static_cast<GtkHost*>(data);
    auto read = read_channel_request(request, kMaxChannelBodyBytes);
    if (!read) {
        finish_with(request, std::move(read).take_error());
        return;
    }
    WebKitWebView* web_view = webkit_uri_scheme_request_get_web_view(request);
    for (const auto& [label, view] : host->views_) {
        if (view->web_view != web_view) continue;
        read->window_label = label;
        // The origin of the frame that made the request, as the engine states it (a page cannot
        // set this header): a frame of another origin inside one of our pages is not ours.
        SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
        const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
        read->from_own_origin = origin && origin == host->page_origin();
    }
    if (!host->channel_handler_ || read->window_label.empty()) {
        finish_with(request, fail("no handler for this request"));
        return;
    }
    // Finished on the main loop, as WebKit requires, once the handler has answered.
    g_object_ref(request);
    host->channel_handler_(std::move(read).value(), [host, request](SchemeResponse response) {
        host->run_on_main([request, response = std::move(response)] {
            finish_with(request, response);
            g_object_unref(request);
        });
    });
}

}  // namespace tarn::host::gtk
