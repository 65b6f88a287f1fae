/*
 * Runs queued tasks on worker threads that take them in order from one deque guarded by `mutex_`,
 * until finish() sets `stopping_` and the deque is empty.
 */
#include "host/task_runtime.h"

#include <cstdio>
#include <exception>

namespace tarn::host {

ThreadPoolRuntime::ThreadPoolRuntime(unsigned threads) {
    if (threads == 0) threads = 1;
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

ThreadPoolRuntime::~ThreadPoolRuntime() { finish(); }

void ThreadPoolRuntime::finish() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) {
        // False on a second finish(), such as the destructor's after an earlier call.
        if (worker.joinable()) worker.join();
    }
}

void ThreadPoolRuntime::spawn(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void ThreadPoolRuntime::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs outside the lock, so other workers can go on and the task may itself call spawn().
        task();
    }
}

}  // namespace tarn::host
