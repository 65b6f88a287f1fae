#pragma once

#include <atomic>

namespace tarn::app {

// A scrolling capture between the click that picks its window and the end of its run: the
// overlays are gone and the run has not begun while the page looks the window up, yet the
// capture is the user's open session. Picked when the page closes the overlays saying a run
// follows; settled when the run ends, when the page gives up before it, or when the page is
// loaded again (its hand-over is gone with it). Read from any thread.
class ScrollingPick {
  public:
    void picked() { pending_ = true; }
    void settled() { pending_ = false; }
    bool pending() const { return pending_; }

  private:
    std::atomic<bool> pending_{false};
};

}  // namespace tarn::app
