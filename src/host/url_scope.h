#pragma once

#include <string_view>

#include "base/result.h"

namespace tarn::host {

// The URLs the URL opener may open: "mailto:*", "tel:*", "http://*" and "https://*", the scheme
// compared exactly as written. Any other reads "Not allowed to open url {url}".
Status check_url(std::string_view url);

}  // namespace tarn::host
