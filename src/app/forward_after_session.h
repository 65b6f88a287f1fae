#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/capture_gate.h"
#include "host/main_thread.h"

namespace tarn::app {

// What the main page asks to bring forward (its window, a message box) while a selection is
// open waits until that selection has ended: the window would come up under the overlays and
// take the keyboard from them, and a message about a capture that ended would sit over the one
// the user is making now. Held requests run in the order they came, on the main thread.
class ForwardAfterSession {
  public:
    ForwardAfterSession(host::MainThread& main, const CaptureGate& gate,
                        std::chrono::milliseconds poll = std::chrono::milliseconds(40))
        : main_(main), gate_(gate), poll_(poll) {}
    ForwardAfterSession(const ForwardAfterSession&) = delete;
    ForwardAfterSession& operator=(const ForwardAfterSession&) = delete;

    // True when `later` is kept for the end of the open selection; false, and nothing kept, when
    // no selection is open or `label` is not the main window, whose requests alone wait.
    bool hold(const std::string& label, std::function<void()> later);

  private:
    void check();

    host::MainThread& main_;
    const CaptureGate& gate_;
    const std::chrono::milliseconds poll_;
    std::mutex mutex_;
    std::vector<std::function<void()>> held_;
};

}  // namespace tarn::app
