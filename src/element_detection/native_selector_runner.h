#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "base/clock.h"
#include "base/result.h"
#include "capture/capture_payload.h"
#include "element_detection/native_selector.h"
#include "host/events.h"
#include "host/windows.h"
#include "overlay/region_selection_starter.h"

namespace tarn::element_detection {

struct NativeSelectorRunnerDeps {
    // One whole selection; the window is gone when it returns.
    std::function<Result<NativeSelection>(const std::atomic<bool>& stop)> run_selector;
    host::Windows& windows;
    host::Events& events;
    // Writes the PNG as a temporary capture file and answers its path.
    std::function<Result<std::string>(std::span<const uint8_t> png)> write_capture;
    base::Clock& clock;
    std::function<void(const std::string&)> err_line;
    // Shows the user why a chosen capture was lost (its file could not be written).
    std::function<void(const std::string&)> tell_user = nullptr;
    // Keeps the capture in the library's intake and notes it in the payload, before the page
    // hears of it; none: not kept.
    std::function<void(capture::CaptureDataPayload&)> keep_in_intake = nullptr;
};

// Runs the native selector, at most one at a time, on a thread of its own, and hands the
// choice to the main page: the chosen window or rectangle cut from the frozen picture the user
// chose on, written as a temporary PNG and named by "native-screenshot-captured".
class NativeSelectorRunner final : public overlay::RegionSelectionStarter {
  public:
    explicit NativeSelectorRunner(NativeSelectorRunnerDeps deps) : deps_(std::move(deps)) {}
    ~NativeSelectorRunner() override { finish(); }

    // Starts a selector unless one runs; a request while one runs is dropped. Answers at once.
    Status start() override;

    bool running() const { return running_; }

    // Cancels the open selector and waits until its thread has ended; no selector starts after.
    void finish();

  private:
    void run();
    void deliver(const SelectorCandidate& chosen, const NativeSelection& selection);
    void reshow_main_window();

    NativeSelectorRunnerDeps deps_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::mutex thread_mutex_;
    std::thread thread_;
    bool finished_ = false;
};

}  // namespace tarn::element_detection
