#pragma once

#include <functional>
#include <string>

#include "app/command_bodies.h"
#include "host/task_runtime.h"

namespace tarn::app {

// Why a capture that needs a page does not start once the pages are given up; it follows
// "{Mode} capture failed: ".
inline constexpr const char* kCaptureNeedsPages =
    "it needs the Tarn Screenshot window, which stopped working. Full-screen and monitor "
    "captures still go to the clipboard; quit Tarn Screenshot and start it again to get the "
    "window back.";

struct CapturesWithoutPagesDeps {
    host::TaskRuntime& tasks;
    // The body of "capture_screen".
    std::function<Reply(const CaptureScreenArgs&)> capture_screen;
    // Brings back the main window, with its dialogs, when the capture took it off the screen: no
    // page will. From any thread.
    std::function<void()> bring_back_main_window;
    // A message box with this title and text, from any thread.
    std::function<void(const std::string& title, const std::string& text)> tell_user;
    std::function<void(const std::string&)> out_line;
    std::function<void(const std::string&)> err_line;
};

// What becomes of an event meant for the main page once the pages stay closed. A capture asked
// for by mode (a second launch, the window and scrolling hotkeys) is taken here when it needs no
// page: full screen and monitor, into the clipboard and the library's intake, on a task as a
// hotkey's is. One that needs a page, and the tray's new screenshot, is refused with a message
// box saying why, rather than waiting for a page that will not come. A capture already taken
// is in the intake, for the library to take in at the next start. From any thread.
void on_event_without_pages(const CapturesWithoutPagesDeps& deps, const std::string& event,
                            const std::string& payload_json);

}  // namespace tarn::app
