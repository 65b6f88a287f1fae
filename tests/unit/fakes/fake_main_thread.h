#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <utility>

#include "host/main_thread.h"

namespace tarn::fakes {

// The test's thread is the main thread; queued work runs on run_queued(), timed work once
// advance() has moved the fake time past its moment.
class FakeMainThread final : public host::MainThread {
  public:
    bool is_main_thread() const override { return on_main; }
    void run_on_main(std::function<void()> fn) override { queued_.push_back(std::move(fn)); }
    bool run_on_main_and_wait(std::function<void()> fn) override {
        fn();
        return true;
    }
    void run_on_main_after(std::chrono::milliseconds delay, std::function<void()> fn) override {
        timed_.emplace(now_ + delay, std::move(fn));
    }

    void run_queued() {
        while (!queued_.empty()) {
            auto fn = std::move(queued_.front());
            queued_.pop_front();
            fn();
        }
    }
    void advance(std::chrono::milliseconds by) {
        now_ += by;
        while (!timed_.empty() && timed_.begin()->first <= now_) {
            auto fn = std::move(timed_.begin()->second);
            timed_.erase(timed_.begin());
            fn();
        }
    }
    size_t timers() const { return timed_.size(); }

    // Calls made "from another thread" are queued rather than run inline.
    bool on_main = true;

  private:
    std::chrono::milliseconds now_{0};
    std::deque<std::function<void()>> queued_;
    std::multimap<std::chrono::milliseconds, std::function<void()>> timed_;
};

}  // namespace tarn::fakes
