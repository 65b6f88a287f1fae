#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarn::host {

// Runs one-shot background work. Spawn only: callers never join or await a task.
class TaskRuntime {
public:
    virtual ~TaskRuntime() = default;
    virtual void spawn(std::function<void()> task) = 0;
};

// A small fixed pool of worker threads; pending tasks still run before destruction completes.
class ThreadPoolRuntime final : public TaskRuntime {
public:
    explicit ThreadPoolRuntime(unsigned threads);
    ~ThreadPoolRuntime() override;
    ThreadPoolRuntime(const ThreadPoolRuntime&) = delete;
    ThreadPoolRuntime& operator=(const ThreadPoolRuntime&) = delete;

    void spawn(std::function<void()> task) override;
    // Runs the tasks already queued and joins the workers; tasks spawned afterwards never run.
    // The destructor does the same; calling it earlier lets the tasks finish before what they
    // use is destroyed.
    void finish();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace tarn::host
