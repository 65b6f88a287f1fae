#pragma once

#include <chrono>
#include <cstdint>

#include "base/result.h"
#include "host/global_shortcuts.h"
#include "host/main_thread.h"
#include "shortcuts/output.h"

namespace tarn::shortcuts {

// How long one pause lasts unless the page renews it.
inline constexpr std::chrono::milliseconds kPauseLease{10000};

// Lets the main page record a key combination that is also a global shortcut: while paused, the
// global shortcuts leave their keys to the focused window. The pause is a lease that the page
// renews while it records; it ends by itself when the page stops renewing (it went away, hung or
// forgot), and at once when the page is loaded anew. Main thread only.
class ShortcutPause {
  public:
    struct Deps {
        host::GlobalShortcuts& service;
        host::MainThread& main_thread;
        LineWriter err = write_stderr_line;
        std::chrono::milliseconds lease = kPauseLease;
    };

    explicit ShortcutPause(Deps deps) : deps_(std::move(deps)) {}

    // Starts a pause, or renews the running one, for one lease from now.
    Status pause();
    // Ends the pause; nothing to do when none runs.
    Status resume();
    bool paused() const { return paused_; }

  private:
    Deps deps_;
    bool paused_ = false;
    // Counts pauses and renewals, so that only the latest lease's timer ends the pause.
    uint64_t lease_ = 0;
};

}  // namespace tarn::shortcuts
