/*
 * Carries file contents between pages and the file service as raw bytes instead of JSON.
 * ByteChannel::serve wraps answer, which parses the URL into a command with arguments, asks the
 * access list, and then runs a read or a write. Errors travel as results up to serve, which turns
 * them into a text response with status 400.
 */
#include "host/byte_channel.h"

#include <memory>
#include <string_view>
#include <utility>

#include "base/format.h"

namespace tarn::host {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strict decoding: one bad escape fails the whole text, so no altered path reaches the file
// service. A plus sign stays a plus.
Result<std::string> percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // The length test comes first and a bad first digit skips the second, so neither index can
        // run past the end. "%2" fails, "%2F" gives a slash.
        const int hi = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
        const int lo = hi >= 0 ? hex_value(text[i + 2]) : -1;
        if (lo < 0) return fail(fmt::format("invalid escape in channel request: {}", text));
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

struct ChannelCall {
    std::string command;
    base::Json args = base::Json::object();
};

// "{scheme}://localhost/{command}?path=...&baseDir=..." -> the command and {path, options?}.
Result<ChannelCall> parse_call(const std::string& uri) {
    const std::string_view prefix = "://localhost/";
    const auto at = uri.find(prefix);
    if (at == std::string::npos) return fail(fmt::format("invalid channel request: {}", uri));
    std::string_view rest = std::string_view(uri).substr(at + prefix.size());
    // Without a '#', find returns npos and substr keeps everything; the command and the pairs
    // below use the same behaviour.
    rest = rest.substr(0, rest.find('#'));
    const auto question = rest.find('?');
    ChannelCall call;
    call.command = std::string(rest.substr(0, question));
    std::string_view query = question == std::string_view::npos ? "" : rest.substr(question + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? "" : query.substr(amp + 1);
        // Only the first '=' splits the pair, so a value may contain more of them. A pair without
        // one is skipped, which also covers the empty pair in "a=1&&b=2".
        const auto eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        auto key = percent_decoded(pair.substr(0, eq));
        auto value = percent_decoded(pair.substr(eq + 1));
        if (!key) return std::move(key).take_error();
        if (!value) return std::move(value).take_error();
        // If a key is repeated, the last value wins.
        if (*key == "path") {
            call.args["path"] = *value;
        } else if (*key == "baseDir") {
            call.args["options"] = base::Json{{"baseDir", *value}};
        } else {
            // An unknown key is refused instead of ignored, so a misspelt argument cannot silently
            // change what is read or written.
            return fail(fmt::format("unknown channel argument: {}", *key));
        }
    }
    return call;
}

}  // namespace

ByteChannel::ByteChannel(const AccessList& access, const services::FsService& fs,
                         std::string page_origin)
    : access_(access), fs_(fs), page_origin_(std::move(page_origin)) {}

Result<SchemeResponse> ByteChannel::answer(const ChannelRequest& request) const {
    auto call = parse_call(request.uri);
    if (!call) return std::move(call).take_error();
    // Admission comes before any file access and depends on the command, the calling window and
    // whether the request came from its own origin.
    if (auto admitted =
            admit(access_, call->command, request.window_label, request.from_own_origin);
        !admitted) {
        return std::move(admitted).take_error();
    }
    SchemeResponse response;
    response.content_type = "application/octet-stream";
    // Command and method must agree: a POST to fs.read_file falls through to the failure at the
    // end, even when admitted.
    if (call->command == "fs.read_file" && request.method == "GET") {
        auto bytes = fs_.read_bytes(call->args);
        if (!bytes) return std::move(bytes).take_error();
        response.body = std::make_shared<const std::string>(std::move(bytes).value());
        return response;
    }
    if (call->command == "fs.write_file" && request.method == "POST") {
        if (auto written = fs_.write_bytes(call->args, request.body); !written) {
            return std::move(written).take_error();
        }
        // A successful write answers without a body.
        return response;
    }
    return fail(fmt::format("Command {} is not carried by {} on the byte channel", call->command,
                            request.method));
}

SchemeResponse ByteChannel::serve(const ChannelRequest& request) const {
    auto answered = answer(request);
    SchemeResponse response;
    if (answered) {
        response = std::move(answered).value();
    } else {
        response.status = 400;
        response.content_type = "text/plain; charset=utf-8";
        response.body = std::make_shared<const std::string>(answered.error());
    }
    // The pages' origin differs from the channel's; only ours may read the answers.
    response.headers.emplace_back("Access-Control-Allow-Origin", page_origin_);
    // Keeps the browser from answering a later read with the file's earlier contents.
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

}  // namespace tarn::host
