#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarn::app {

// What of the program's own is up on the screen while the user chooses, holding the keyboard.
enum class OpenSession {
    none,
    // The region or scrolling overlays, the quick editor among them.
    overlays,
    // A scrolling capture scrolling its window.
    scrolling_run,
    native_selector,
};

using OpenSessionQuery = std::function<OpenSession()>;

// What each session says of itself at one moment.
struct SessionSigns {
    bool overlays = false;
    // The scrolling capture's window is picked and its run is still to come.
    bool scrolling_picked = false;
    bool scrolling_running = false;
    bool native_selector = false;
};

// The session that holds the screen: the overlays first, as they lie above the rest.
OpenSession open_session_from(const SessionSigns& signs);

// The user's words for the session, as the log names it.
const char* open_session_name(OpenSession session);

// The one rule for a capture asked for while a session is open, whatever asked (a key, the tray,
// a second launch, a page): it is turned away while that session's windows are up, and the log
// says why. Nothing is hidden, shown or focused for it, so the open session keeps the keyboard,
// and no picture is taken of its windows. A region start during the overlays' own session is left
// to the selection, which takes it as the next capture when it comes with a Copy's hand-over.
struct CaptureGate {
    // Set once the sessions exist; until then nothing is open.
    OpenSessionQuery open_session;
    std::function<void(const std::string&)> err_line;

    OpenSession open() const { return open_session ? open_session() : OpenSession::none; }

    // True, with the reason logged, when a capture of `mode` asked for by `road` is turned away.
    bool turns_away(std::string_view mode, std::string_view road) const;
};

}  // namespace tarn::app
