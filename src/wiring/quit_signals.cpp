/*
 * Blocks the two quit signals early, then hands them to the main loop as quit requests. Blocking
 * is per thread and inherited by threads started afterwards, so the hold has to come before other
 * threads start.
 */
#include "wiring/quit_signals.h"

#include <glib-unix.h>
#include <signal.h>

namespace tarn::wiring {
namespace {

sigset_t quit_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

void hold_quit_signals() {
    const sigset_t set = quit_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void route_quit_signals(app::QuitCoordinator& quit) {
    for (const int signal_number : {SIGTERM, SIGINT}) {
        g_unix_signal_add(
            signal_number,
            [](gpointer coordinator) -> gboolean {
                static_cast<app::QuitCoordinator*>(coordinator)->request_quit();
                // Keeps the source installed, so a later signal requests a quit again.
                return G_SOURCE_CONTINUE;
            },
            &quit);
    }
    // Unblocked only after the sources exist; a pending signal would otherwise meet the default
    // action and end the process at once.
    const sigset_t set = quit_signals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace tarn::wiring
