#include "host/updater/url_policy.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/format.h"

namespace tarn::host::updater {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool is_loopback_ipv4(std::string_view host) {
    int parts = 0;
    size_t start = 0;
    while (start <= host.size()) {
        const size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view part = host.substr(start, dot - start);
        // The length and digit tests come before std::stoi, which would throw on an empty,
        // non-numeric or huge part.
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(std::string(part)) > 255) {
            return false;
        }
        if (parts == 0 && part != "127") return false;
        ++parts;
        start = dot + 1;
    }
    return parts == 4;
}

}  // namespace

Status check_update_url(std::string_view url) {
    const size_t separator = url.find("://");
    if (separator == std::string_view::npos) {
        return fail(fmt::format("the update address \"{}\" is not a URL", url));
    }
    const std::string scheme = lower(url.substr(0, separator));
    std::string_view authority = url.substr(separator + 3);
    authority = authority.substr(0, std::min(authority.find_first_of("/?#"), authority.size()));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        // The brackets stay, so "[::1]:8080" yields "[::1]". Without a "]", npos + 1 wraps to 0
        // and the host comes out empty, which is refused below.
        host = host.substr(0, std::min(host.find(']') + 1, host.size()));
    } else {
        host = host.substr(0, std::min(host.find(':'), host.size()));
    }
    if (host.empty()) return fail(fmt::format("the update address \"{}\" names no host", url));

    if (scheme == "https") return {};
    if (scheme == "http") {
        const std::string name = lower(host);
        if (name == "[::1]" || is_loopback_ipv4(name)) return {};
    }
    return fail(fmt::format("the update address \"{}\" is not https", url));
}

}  // namespace tarn::host::updater
