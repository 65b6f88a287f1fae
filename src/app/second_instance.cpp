/*
 * Turns the arguments of a second launch into either a capture event or a shown main window, never
 * both: a capture that is turned away or cannot be sent still ends the call without showing the
 * window.
 */
#include "app/second_instance.h"

#include <cstdio>

#include "app/launch_args.h"
#include "app/main_window.h"

namespace tarn::app {

void on_second_instance(host::Events& events, host::Windows& windows,
                        const std::vector<std::string>& args, const CaptureGate& gate) {
    if (auto mode = capture_mode_from_args(args)) {
        if (gate.turns_away(*mode, "second launch")) return;
        if (auto sent = events.emit("shortcut-triggered", *mode); !sent) {
            std::fprintf(stderr, "Failed to dispatch capture command: %s\n", sent.error().c_str());
        }
        return;
    }
    show_main_window(windows);
}

}  // namespace tarn::app
