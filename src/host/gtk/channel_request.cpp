/*
 * Copies a WebKit scheme request into a ChannelRequest: URI and method first, then the body in
 * steps of up to 64 KiB; a failed read or an oversized body gives an error instead of a partial
 * request.
 */
#include "host/gtk/channel_request.h"

#include <webkit2/webkit2.h>

#include "base/format.h"

namespace tarn::host::gtk {

Result<ChannelRequest> read_channel_request(WebKitURISchemeRequest* request,
                                            size_t max_body_bytes) {
    ChannelRequest out;
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    out.uri = uri ? uri : "";
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    out.method = method ? method : "GET";
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    if (!body) return out;
    char chunk[64 * 1024];
    GError* error = nullptr;
    for (;;) {
        const gssize got = g_input_stream_read(body, chunk, sizeof chunk, nullptr, &error);
        // Zero is the end of the body, a negative count a failed read; error tells them apart
        // below.
        if (got <= 0) break;
        // Checked before appending, so the stored body never exceeds the limit; exactly
        // max_body_bytes still passes.
        if (out.body.size() + static_cast<size_t>(got) > max_body_bytes) {
            g_object_unref(body);
            return fail(fmt::format("the request body is larger than {} bytes", max_body_bytes));
        }
        out.body.append(chunk, static_cast<size_t>(got));
    }
    g_object_unref(body);
    if (error) {
        std::string cause = error->message;
        g_error_free(error);
        return fail(fmt::format("could not read the request body: {}", cause));
    }
    return out;
}

}  // namespace tarn::host::gtk
