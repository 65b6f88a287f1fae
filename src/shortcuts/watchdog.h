#pragma once

#include <chrono>
#include <functional>

#include "base/clock.h"
#include "diagnostics/event_kind.h"
#include "shortcuts/registration.h"

namespace tarn::shortcuts {

// Counts one diagnostics event; empty while there is no diagnostics state.
using RecordEvent = std::function<void(diagnostics::EventKind)>;

// The first attempt comes at once: the service grabs on a connection and a thread of its own, so
// it waits for nothing the start-up is still building. Later attempts wait for a key held by
// another program to be let go.
inline constexpr std::chrono::milliseconds kFirstAttemptWait{0};
inline constexpr std::chrono::milliseconds kRetryWait{1500};
inline constexpr int kStartupAttempts = 5;
inline constexpr std::chrono::milliseconds kCheckPeriod{15000};

// Keeps the capture hotkeys bound: up to five start-up attempts, the first at once, then a check
// every 15 seconds that binds whatever is missing. Every pass is additive.
class ShortcutWatchdog {
  public:
    // `keep_running` is asked after every wait; the watchdog returns once it answers false.
    ShortcutWatchdog(
        RegistrationContext context, base::Sleeper& sleeper, RecordEvent record,
        std::function<bool()> keep_running = [] { return true; });

    void run();

  private:
    // False when the watchdog is to stop.
    bool wait(std::chrono::milliseconds duration);
    bool run_startup_phase();
    void run_periodic_check();
    void record_failure();

    RegistrationContext context_;
    base::Sleeper& sleeper_;
    RecordEvent record_;
    std::function<bool()> keep_running_;
};

}  // namespace tarn::shortcuts
