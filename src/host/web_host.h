#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace tarn::host {

// One call from a page: a command name and its argument object. The label and origin come
// from the web view that received the message, never from the message itself.
struct PageCall {
    std::string window_label;
    bool from_own_origin = false;
    std::string command;
    base::Json args;
    // Answers with the result's JSON text, or an error text. Callable from any thread, once.
    std::function<void(Result<std::string>)> reply;
};

// A response served from one of our URI schemes.
struct SchemeResponse {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<const std::string> body;
};

// One request of the byte channel; label and origin, as for a PageCall, from the web view.
struct ChannelRequest {
    std::string uri;
    std::string method;  // "GET", "POST"
    std::string body;
    std::string window_label;
    bool from_own_origin = false;
};

using CallHandler = std::function<void(PageCall)>;
// Answers a byte-channel request through `respond`, callable from any thread, once: a request's
// work grows with the file it carries, so it need not be done on the main loop.
using ChannelHandler =
    std::function<void(ChannelRequest request, std::function<void(SchemeResponse)> respond)>;
using SchemeHandler = std::function<Result<SchemeResponse>(const std::string& uri)>;
// Returns true to keep the window open (for example when it goes to the tray instead).
using CloseRequestHandler = std::function<bool(const std::string& label)>;
// Told the label of a web view that starts loading a document: its page's listeners are gone.
using LoadStartHandler = std::function<void(const std::string& label)>;
// Escape pressed in an unmanaged window; answers whether the window took it from its page.
using UnmanagedEscapeHandler = std::function<bool(const std::string& label)>;
// Told, with the reason as text, that the web process shared by every view has ended: each page is
// gone and loads anew right after.
using WebProcessGoneHandler = std::function<void(const std::string& reason)>;

}  // namespace tarn::host
