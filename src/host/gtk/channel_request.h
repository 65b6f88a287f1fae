#pragma once

#include "base/result.h"
#include "host/web_host.h"

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace tarn::host::gtk {

// A byte-channel request's URI, method and body as WebKit hands them over; the caller fills in
// the calling window. A body larger than `max_body_bytes` is refused.
Result<ChannelRequest> read_channel_request(WebKitURISchemeRequest* request, size_t max_body_bytes);

}  // namespace tarn::host::gtk
