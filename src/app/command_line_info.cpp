/*
 * Turns the launch arguments into a decision or a finished text, and leaves printing and exiting
 * to the caller. The argument check runs the capture mode check first and looks at the other
 * arguments after it. The mode error and the usage take their mode list from the same loop over
 * kCaptureModes, so a mode added there shows up in both. Each scan starts at index 1, because
 * index 0 holds the program's path.
 */
#include "app/command_line_info.h"

#include "app/app_config.h"
#include "app/launch_args.h"

namespace tarn::app {

InfoRequest info_request(const std::vector<std::string>& args) {
    for (size_t i = 1; i < args.size(); ++i) {
        // The first match ends the scan, so "--version --help" answers version. Other arguments
        // are passed over here without being judged.
        if (args[i] == "--help" || args[i] == "-h") return InfoRequest::help;
        if (args[i] == "--version") return InfoRequest::version;
    }
    return InfoRequest::none;
}

namespace {

std::string capture_mode_list() {
    std::string modes;
    for (std::string_view mode : kCaptureModes) {
        if (!modes.empty()) modes += ", ";
        modes += mode;
    }
    return modes;
}

}  // namespace

std::optional<std::string> capture_mode_error(const std::vector<std::string>& args,
                                              std::string_view program_name) {
    constexpr std::string_view kPrefix = "--capture=";
    for (size_t i = 1; i < args.size(); ++i) {
        if (!args[i].starts_with(kPrefix)) continue;
        const std::string_view word = std::string_view(args[i]).substr(kPrefix.size());
        bool known = false;
        for (std::string_view mode : kCaptureModes) known = known || word == mode;
        // A good mode does not end the scan, since a later "--capture=" argument may still be a
        // bad one.
        if (known) continue;
        std::string text(program_name);
        text += ": unknown capture mode \"";
        text += word;
        text += "\"; use one of ";
        text += capture_mode_list();
        text += "\n";
        return text;
    }
    return std::nullopt;
}

std::optional<std::string> command_line_error(const std::vector<std::string>& args,
                                              std::string_view program_name) {
    // Once this passes, each "--capture=" argument names a known mode, so the loop below can
    // accept them by their prefix alone. This error goes out without the usage.
    if (auto error = capture_mode_error(args, program_name)) return error;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.starts_with("--capture=") || arg == kStartupArgument || arg == "--help" ||
            arg == "-h" || arg == "--version") {
            continue;
        }
        std::string text(program_name);
        // Without the "=" the prefix test above does not match. This case has to come before the
        // "-" branch, which would report an unknown option instead of the missing mode.
        if (arg == "--capture") {
            text += ": --capture needs a mode, as --capture=MODE\n";
        } else if (arg.starts_with("-")) {
            text += ": unknown option \"" + arg + "\"\n";
        } else {
            // A file name or a word: the program opens no files and takes no words.
            text += ": unexpected argument \"" + arg + "\"\n";
        }
        return text + usage_text(program_name);
    }
    return std::nullopt;
}

std::string usage_text(std::string_view program_name) {
    const std::string modes = capture_mode_list();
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
