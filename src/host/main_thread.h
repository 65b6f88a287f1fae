#pragma once

#include <chrono>
#include <functional>

namespace tarn::host {

// The thread of the event loop, which owns every window.
class MainThread {
public:
    virtual ~MainThread() = default;
    virtual bool is_main_thread() const = 0;
    // Queues fn on the main loop and returns at once (it never runs inline).
    virtual void run_on_main(std::function<void()> fn) = 0;
    // Runs fn on the main loop and waits for it; runs it inline when already there. Answers
    // false, without running fn, once the loop has stopped: nothing would ever serve it.
    virtual bool run_on_main_and_wait(std::function<void()> fn) = 0;
    // Queues fn on the main loop to run once `delay` has passed and returns at once; dropped
    // when the loop stops first, as what fn refers to may be gone by then.
    virtual void run_on_main_after(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
};

}  // namespace tarn::host
