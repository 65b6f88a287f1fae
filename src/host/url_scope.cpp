#include "host/url_scope.h"

#include <array>

#include "base/format.h"

namespace tarn::host {

Status check_url(std::string_view url) {
    constexpr std::array<std::string_view, 4> kAllowedPrefixes = {"mailto:", "tel:", "http://",
                                                                  "https://"};
    for (std::string_view prefix : kAllowedPrefixes) {
        if (url.starts_with(prefix)) return {};
    }
    return fail(fmt::format("Not allowed to open url {}", url));
}

}  // namespace tarn::host
