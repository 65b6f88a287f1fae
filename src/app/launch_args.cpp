/*
 * Picks the capture mode and the login-start flag out of the argument list by exact,
 * case-sensitive comparison; unknown arguments are passed over without an error.
 */
#include "app/launch_args.h"

namespace tarn::app {

std::optional<std::string> capture_mode_from_args(const std::vector<std::string>& args) {
    constexpr std::string_view kPrefix = "--capture=";
    for (const auto& arg : args) {
        if (!arg.starts_with(kPrefix)) continue;
        const std::string_view word = std::string_view(arg).substr(kPrefix.size());
        for (std::string_view mode : kCaptureModes) {
            // An unknown word does not end the search: "--capture=foo --capture=region" still
            // answers "region".
            if (word == mode) return std::string(mode);
        }
    }
    return std::nullopt;
}

bool launched_at_login(const std::vector<std::string>& args) {
    for (const auto& arg : args) {
        if (arg == kStartupArgument) return true;
    }
    return false;
}

}  // namespace tarn::app
