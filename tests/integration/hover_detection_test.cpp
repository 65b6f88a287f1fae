// The hover loop against the real main loop: a search on an accessibility bus that answers
// slowly while the user ends a selection and starts the next one.
#include "overlay/hover_detection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "element_detection/elements_at_point.h"
#include "host/gtk/gtk_host.h"
#include "loop_pump.h"
#include "overlay/selection_session.h"

namespace tarn::testing {
namespace {

using namespace std::chrono_literals;

// Counts the hover events per session, and delivers them as the program does.
class CountingEvents final : public host::Events {
  public:
    explicit CountingEvents(host::Events& real) : real_(real) {}
    Status emit_json(const std::string& event, std::string payload) override {
        if (event == overlay::kOverlayHoverDetectedEvent) ++emitted;
        return real_.emit_json(event, std::move(payload));
    }
    Status emit_json_to(const std::string& label, const std::string& event,
                        std::string payload) override {
        return real_.emit_json_to(label, event, std::move(payload));
    }
    std::atomic<int> emitted{0};

  private:
    host::Events& real_;
};

// Ends the test process when the main loop stops serving: a frozen loop never reaches a
// failed assertion.
class FreezeGuard {
  public:
    explicit FreezeGuard(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "the main loop froze\n");
                  std::_Exit(1);
              }
          }) {}
    ~FreezeGuard() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread thread_;
};

void begin_region_session(overlay::SelectionState& state, uint64_t session) {
    state.session_counter = session;
    auto mode = state.mode.lock();
    **mode = "region";
    auto metadata = state.metadata.lock();
    **metadata = {{"overlay", {1920, 1080, 0, 0}}};
}

TEST(HoverDetectionOnTheMainLoop, ANewSessionDuringASlowSearchLeavesTheMainLoopServing) {
    FreezeGuard guard(60s);
    host::gtk::GtkHost host(host::gtk::HostOptions{});
    host::WindowSpec spec;
    spec.label = "overlay";
    spec.visible = false;
    ASSERT_TRUE(host.create(spec).ok());
    CountingEvents events(host);

    overlay::SelectionState state;
    begin_region_session(state, 5);
    // A bus that takes its time over the first search, as one does while the helper connects.
    std::atomic<int> searches{0};
    std::atomic<bool> first_search_started{false};
    const element_detection::ElementsAtPointDeps elements{
        state.hover_detection_paused,
        [&](int32_t, int32_t) -> Result<std::vector<element_detection::ElementCandidate>> {
            if (searches++ == 0) {
                first_search_started = true;
                std::this_thread::sleep_for(1500ms);
            }
            return std::vector<element_detection::ElementCandidate>{};
        }};
    std::atomic<int32_t> pointer_x{100};
    base::ThreadSleeper sleeper;
    overlay::HoverDetectionThread hover({state, host, events,
                                         [&]() -> Result<platform::ScreenPoint> {
                                             return platform::ScreenPoint{pointer_x++, 200};
                                         },
                                         [&](int32_t x, int32_t y) {
                                             return element_detection::get_elements_at_point(
                                                 elements, x, y);
                                         },
                                         sleeper, [](const std::string&) {}});

    hover.start(5);
    ASSERT_TRUE(pump_until([&] { return first_search_started.load(); }));

    // Escape, then the region hotkey again, while that search still waits for its answer: the
    // new session's start runs on the main loop, as the overlay's ready call does.
    begin_region_session(state, 6);
    hover.start(6);
    // The main loop goes on serving: the new loop's events get through while the old search
    // is still out.
    ASSERT_TRUE(pump_until([&] { return events.emitted.load() >= 2; }, 30000));
    ASSERT_TRUE(pump_until([&] { return searches.load() >= 4; }, 30000));

    ++state.session_counter;
    // Once the loop has stopped, the loops' waits for it are given up and they can be joined.
    g_idle_add(
        [](gpointer h) -> gboolean {
            static_cast<host::gtk::GtkHost*>(h)->quit();
            return G_SOURCE_REMOVE;
        },
        &host);
    host.run();
    hover.stop();
}

}  // namespace
}  // namespace tarn::testing
