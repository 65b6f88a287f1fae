#pragma once

#include <string_view>

#include "base/result.h"

namespace tarn::host::updater {

// Feeds and packages travel over HTTPS only. Plain http is admitted for literal loopback
// addresses (127.0.0.0/8 and [::1]) alone, so tests can serve a feed locally without a
// certificate; nothing on such an address is reachable from another machine.
Status check_update_url(std::string_view url);

}  // namespace tarn::host::updater
