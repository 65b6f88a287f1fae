#include "app/launch_args.h"

#include <array>

namespace tarn::app {

std::optional<std::string> capture_mode_from_args(const std::vector<std::string>& args) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kRequests = {{
        {"--capture=region", "region"},
        {"--capture=window", "window"},
        {"--capture=monitor", "monitor"},
        {"--capture=scrolling", "scrolling"},
        {"--capture=fullscreen", "fullscreen"},
    }};
    for (const auto& arg : args) {
        for (const auto& [text, mode] : kRequests) {
            if (arg == text) return std::string(mode);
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
