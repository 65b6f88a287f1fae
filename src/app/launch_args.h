#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::app {

inline constexpr std::string_view kStartupArgument = "--startup";

// The capture modes, in this order wherever a list per mode is kept; a "--capture=" argument
// names one of them.
inline constexpr std::array<const char*, 5> kCaptureModes = {"fullscreen", "monitor", "region",
                                                             "window", "scrolling"};

// The capture mode of the first argument that is exactly "--capture=" and a mode word.
std::optional<std::string> capture_mode_from_args(const std::vector<std::string>& args);

// True when one argument is exactly "--startup" (the launch-at-login entry's argument).
bool launched_at_login(const std::vector<std::string>& args);

}  // namespace tarn::app
