/*
 * Runs a blocking loop that registers the hotkeys with a few quick start-up attempts and then
 * repeats the additive pass at a slower, fixed period. Waits go through the sleeper and are
 * followed by a question to keep_running_, so a stop takes effect between passes, not within one.
 * Both phases use the guarded registration and share its lock with refreshes.
 */
#include "shortcuts/watchdog.h"

#include <utility>

#include "base/format.h"

namespace tarn::shortcuts {

ShortcutWatchdog::ShortcutWatchdog(RegistrationContext context, base::Sleeper& sleeper,
                                   RecordEvent record, std::function<bool()> keep_running)
    : context_(std::move(context)),
      sleeper_(sleeper),
      record_(std::move(record)),
      keep_running_(std::move(keep_running)) {}

void ShortcutWatchdog::run() {
    if (!run_startup_phase()) return;
    while (wait(kCheckPeriod)) run_periodic_check();
}

bool ShortcutWatchdog::wait(std::chrono::milliseconds duration) {
    sleeper_.sleep_for(duration);
    return keep_running_();
}

bool ShortcutWatchdog::run_startup_phase() {
    const Output& output = context_.output;
    for (int attempt = 1; attempt <= kStartupAttempts; ++attempt) {
        const auto pause = attempt == 1 ? kFirstAttemptWait : kRetryWait;
        // The first wait is zero, so that attempt skips the sleep and its message but still asks
        // whether to go on.
        if (pause.count() > 0) {
            output.out(fmt::format("Waiting {}ms before shortcut registration attempt {}...",
                                   pause.count(), attempt));
            if (!wait(pause)) return false;
        } else if (!keep_running_()) {
            return false;
        }
        output.out(fmt::format("Attempting to register global shortcuts (attempt {})...", attempt));
        auto registration = register_shortcuts_guarded(context_);
        // One active hotkey is enough to end the start-up phase; texts that failed are tried again
        // by the periodic checks.
        if (registration) {
            output.out(fmt::format("\u2713 {}", shortcut_summary(*registration)));
            return true;
        }
        output.err(fmt::format("\u2717 Failed to register global shortcuts on attempt {}: {}",
                               attempt, registration.error()));
    }
    // Reached after five failed attempts with four waits of 1500 ms, 6 seconds of waiting in all.
    // The event is counted once here, not per attempt.
    record_failure();
    output.err("Global shortcuts were not available after startup retries.");
    // True means "keep running", not "registered": the periodic checks go on trying.
    return true;
}

void ShortcutWatchdog::run_periodic_check() {
    auto registration = register_shortcuts_guarded(context_);
    if (!registration) {
        record_failure();
        context_.output.err(
            fmt::format("[shortcuts/watchdog] recovery check failed: {}", registration.error()));
        return;
    }
    // A check that bound nothing new stays silent, so the log does not gain a line every period.
    if (registration->restored.empty()) return;
    std::string restored;
    for (const std::string& label : registration->restored) {
        if (!restored.empty()) restored += ", ";
        restored += label;
    }
    context_.output.out(fmt::format("[shortcuts/watchdog] restored bindings: {}", restored));
}

void ShortcutWatchdog::record_failure() {
    if (record_) record_(diagnostics::EventKind::shortcut_recovery_failed);
}

}  // namespace tarn::shortcuts
