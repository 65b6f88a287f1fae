// The quit road's way in from outside: a logout or `kill` (SIGTERM) and Ctrl+C (SIGINT) end the
// program the way Quit does, from the process's first moment on.
#pragma once

#include "app/quit_coordinator.h"

namespace tarn::wiring {

// Holds SIGTERM and SIGINT back, pending, until route_quit_signals takes them. First thing in
// main, and before an exec into the program, whose new image starts with them held.
void hold_quit_signals();

// From here on each of them requests a quit of `quit`, which outlives the main loop; one that
// came while they were held is delivered now and handled once the main loop runs. Before any
// child process is started, as children inherit what is held.
void route_quit_signals(app::QuitCoordinator& quit);

}  // namespace tarn::wiring
