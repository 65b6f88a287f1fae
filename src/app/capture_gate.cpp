/*
 * Reduces the signs of the program's own sessions to the one that counts as open, and decides from
 * it and the asked mode whether a new capture is turned away.
 */
#include "app/capture_gate.h"

#include <cstdio>

#include "base/format.h"

namespace tarn::app {

const char* open_session_name(OpenSession session) {
    switch (session) {
        case OpenSession::none:
            return "none";
        case OpenSession::overlays:
            return "region selection";
        case OpenSession::scrolling_run:
            return "scrolling capture";
        case OpenSession::native_selector:
            return "native selector";
    }
    return "session";
}

// The first match wins: with overlays and scrolling_running both set, the answer is overlays. A
// picked window counts as a run already.
OpenSession open_session_from(const SessionSigns& signs) {
    if (signs.overlays) return OpenSession::overlays;
    if (signs.scrolling_picked || signs.scrolling_running) return OpenSession::scrolling_run;
    if (signs.native_selector) return OpenSession::native_selector;
    return OpenSession::none;
}

bool CaptureGate::turns_away(std::string_view mode, std::string_view road) const {
    const OpenSession session = open();
    if (session == OpenSession::none) return false;
    // Only "region" gets past the overlays; "window" does not, nor does "region" during a
    // scrolling run.
    if (session == OpenSession::overlays && mode == "region") return false;
    const std::string line =
        fmt::format("[capture] turned away a {} capture from the {}: the {} is open", mode, road,
                    open_session_name(session));
    if (err_line) {
        err_line(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    return true;
}

}  // namespace tarn::app
