/*
 * Runs the watchdog on a thread of its own and ends it when the owning object is destroyed. The
 * sleeper is the link between the two threads: its flag both cuts a wait short and answers the
 * watchdog's question whether to keep running.
 */
#include "shortcuts/watchdog_thread.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace tarn::shortcuts {
namespace {

// A plain sleep that a stop request cuts short.
class StoppableSleeper final : public base::Sleeper {
  public:
    void sleep_for(std::chrono::milliseconds duration) override {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wake-ups and a stop that came before the sleep: with the
        // flag already set, the wait returns at once.
        wake_.wait_for(lock, duration, [this] { return stopped_; });
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
    }
    bool stopped() {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
};

}  // namespace

struct WatchdogThread::State {
    StoppableSleeper sleeper;
    std::thread thread;
};

Result<std::unique_ptr<WatchdogThread>> WatchdogThread::start(RegistrationContext context,
                                                              RecordEvent record) {
    auto state = std::make_unique<State>();
    // The thread keeps this plain pointer. It stays valid when the unique_ptr is moved, since the
    // State itself does not move, and the destructor joins before freeing it.
    State* shared = state.get();
    try {
        state->thread = std::thread(
            [shared, context = std::move(context), record = std::move(record)]() mutable {
                ShortcutWatchdog watchdog(std::move(context), shared->sleeper, std::move(record),
                                          [shared] { return !shared->sleeper.stopped(); });
                watchdog.run();
            });
    } catch (const std::system_error&) {
        return fail("failed to spawn thread");
    }
    return std::unique_ptr<WatchdogThread>(new WatchdogThread(std::move(state)));
}

WatchdogThread::WatchdogThread(std::unique_ptr<State> state) : state_(std::move(state)) {}

WatchdogThread::~WatchdogThread() {
    // The stop must come before the join, or the join would wait on a loop that never ends. A pass
    // already under way finishes first, so whatever the context refers to must outlive this
    // object.
    state_->sleeper.stop();
    if (state_->thread.joinable()) state_->thread.join();
}

}  // namespace tarn::shortcuts
