#pragma once

#include <string_view>

#include "base/result.h"
#include "platform/login_items.h"

namespace tarn::app {

// The name the login entry is listed under; a login start passes kStartupArgument.
inline constexpr std::string_view kLoginItemName = "Tarn Screenshot";

// Brings the login registration in line with `wanted`, changing it only when it differs.
Status apply_launch_at_login(platform::LoginItems& login_items, bool wanted);

}  // namespace tarn::app
