#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"
#include "host/events.h"
#include "host/windows.h"
#include "overlay/selection_state.h"
#include "platform/screen.h"

namespace tarn::overlay {

inline constexpr const char* kOverlayHoverDetectedEvent = "overlay-hover-detected";

// Follows the cursor for a region session once all its overlays are ready and reports the
// elements beneath it.
class HoverDetection {
  public:
    virtual ~HoverDetection() = default;
    // Called at most once per session; runs until the session number moves on.
    virtual void start(uint64_t session) = 0;
};

// Hover detection left off.
class NoHoverDetection final : public HoverDetection {
  public:
    void start(uint64_t) override {}
};

struct HoverDeps {
    SelectionState& state;
    host::Windows& windows;
    host::Events& events;
    std::function<Result<platform::ScreenPoint>()> cursor_position;
    // "get_elements_at_point" as the hover path asks it.
    std::function<Result<base::Json>(int32_t x, int32_t y)> elements_at_point;
    base::Sleeper& sleeper;
    std::function<void(const std::string&)> err_line;
};

// {"elements", "error" (only on failure), "screenX", "screenY"}.
base::Json hover_detection_payload(int32_t x, int32_t y, const Result<base::Json>& elements);

// Sends the event through the overlay whose monitor holds the point (left and top edges in,
// right and bottom out); nothing when none does or its window is gone.
void emit_to_overlay_at_point(const HoverDeps& deps, int32_t x, int32_t y, const std::string& event,
                              const base::Json& payload);

// Follows the pointer while the session is the current one, its overlays are up and it is a
// region session, until the pages ask for themselves; reports the elements under every new
// pointer position. `stop` ends it early.
void overlay_hover_loop(const HoverDeps& deps, uint64_t session, const std::atomic<bool>& stop);

// Each session's hover loop on a thread of its own. The session start decides whether element
// detection is on.
//
// `start` runs on the main thread, and a loop needs the main thread to route its results: an
// older session's loop is told to end but never waited for there, or both would wait for ever
// while that loop is inside a slow search. It is joined once it has ended by itself.
class HoverDetectionThread final : public HoverDetection {
  public:
    explicit HoverDetectionThread(HoverDeps deps);
    ~HoverDetectionThread() override;

    void start(uint64_t session) override;
    // Ends every loop and waits for them, for the program's end, once the main loop has stopped.
    void stop();

  private:
    struct Loop {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> stop;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    HoverDeps deps_;
    std::mutex mutex_;
    std::vector<Loop> loops_;
};

}  // namespace tarn::overlay
