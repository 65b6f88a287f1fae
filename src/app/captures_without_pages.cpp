/*
 * Stands in for the main page by sorting its events by name. A capture request either runs on a
 * task or ends in a log line and a message box, a finished capture is only logged and the main
 * window brought back, and other event names are ignored.
 */
#include "app/captures_without_pages.h"

#include "base/format.h"
#include "base/json.h"

namespace tarn::app {
namespace {

// "Region capture", "New screenshot" and the like: the box's title.
std::string capture_title(const std::string& mode) {
    if (mode == "region") return "Region capture";
    if (mode == "window") return "Window capture";
    if (mode == "scrolling") return "Scrolling capture";
    return "New screenshot";
}

// For "window" the box is titled "Window capture" and its text starts "Window capture failed: it
// needs".
void refuse(const CapturesWithoutPagesDeps& deps, const std::string& mode) {
    deps.err_line(fmt::format(
        "[capture/without-pages] a {} capture was asked for; it needs the pages, which stay "
        "closed",
        mode));
    const std::string title = capture_title(mode);
    deps.tell_user(title, fmt::format("{} failed: {}", title, kCaptureNeedsPages));
}

void capture_to_clipboard(const CapturesWithoutPagesDeps& deps, const std::string& mode) {
    // deps and mode are captured by value, since the task can run after the caller's arguments are
    // gone. The copied deps still refers to the same task runtime, which must outlive it.
    deps.tasks.spawn([deps, mode] {
        auto captured = deps.capture_screen({.mode = mode, .copy_to_cb = true});
        if (!captured) {
            deps.err_line(fmt::format("[capture/without-pages] the {} capture failed: {}", mode,
                                      captured.error()));
            deps.tell_user("Capture failed",
                           fmt::format("The {} capture failed: {}", mode, captured.error()));
            return;
        }
        deps.out_line(fmt::format(
            "[capture/without-pages] the {} capture went to the clipboard and the library's intake",
            mode));
    });
}

}  // namespace

void on_event_without_pages(const CapturesWithoutPagesDeps& deps, const std::string& event,
                            const std::string& payload_json) {
    if (event == "shortcut-triggered") {
        // The payload is JSON, so the mode arrives in quotes: "monitor" with them is read, the
        // bare word is not. Text that does not parse, or is no string, is dropped silently.
        auto mode = base::parse_json(payload_json);
        if (!mode || !mode->is_string()) return;
        const auto name = mode->get<std::string>();
        if (name == "fullscreen" || name == "monitor") {
            capture_to_clipboard(deps, name);
        } else {
            refuse(deps, name);
        }
    } else if (event == "tray-capture") {
        refuse(deps, "new");
    } else if (event == "native-screenshot-captured") {
        deps.out_line(
            "[capture/without-pages] a capture stays in the library's intake for the next start");
        // This callback may be left unset; the others are called without a check.
        if (deps.bring_back_main_window) deps.bring_back_main_window();
    }
}

}  // namespace tarn::app
