#pragma once

#include <deque>
#include <functional>

#include "host/task_runtime.h"

namespace tarn::fakes {

// Holds spawned tasks until the test runs them, so a test can see what happens before and after.
class FakeTaskRuntime final : public host::TaskRuntime {
  public:
    void spawn(std::function<void()> task) override { tasks.push_back(std::move(task)); }
    void run_all() {
        while (!tasks.empty()) {
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }
    std::deque<std::function<void()>> tasks;
};

}  // namespace tarn::fakes
