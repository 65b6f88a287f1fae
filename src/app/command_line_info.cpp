#include "app/command_line_info.h"

#include "app/app_config.h"
#include "app/launch_args.h"

namespace tarn::app {

InfoRequest info_request(const std::vector<std::string>& args) {
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") return InfoRequest::help;
        if (args[i] == "--version") return InfoRequest::version;
    }
    return InfoRequest::none;
}

std::string usage_text(std::string_view program_name) {
    std::string modes;
    for (std::string_view mode : kCaptureModes) {
        if (!modes.empty()) modes += ", ";
        modes += mode;
    }
    std::string text = "Usage: ";
    text += program_name;
    text +=
        " [OPTION]\n"
        "Starts Tarn Screenshot in the tray, or hands the request to the one already running.\n"
        "\n"
        "  --capture=MODE  take a capture at once; MODE is one of\n"
        "                  ";
    text += modes;
    text +=
        "\n"
        "  --startup       start as at login: stay in the tray when \"minimize to tray\" is on\n"
        "  --help          show this help and exit\n"
        "  --version       show the version and exit\n";
    return text;
}

std::string version_text() {
    return "Tarn Screenshot " + std::string(kVersion);
}

}  // namespace tarn::app
