#pragma once

#include <chrono>

namespace tarn::base {

// Time sources are injected so timeouts and retries can be tested without real waiting.
class Clock {
  public:
    virtual ~Clock() = default;
    // Monotonic: for deadlines and durations.
    virtual std::chrono::steady_clock::time_point now() = 0;
    // Calendar time: for timestamps shown to people or written to files.
    virtual std::chrono::system_clock::time_point wall_now() = 0;
};

class Sleeper {
  public:
    virtual ~Sleeper() = default;
    virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

class SystemClock final : public Clock {
  public:
    std::chrono::steady_clock::time_point now() override;
    std::chrono::system_clock::time_point wall_now() override;
};

class ThreadSleeper final : public Sleeper {
  public:
    void sleep_for(std::chrono::milliseconds duration) override;
};

}  // namespace tarn::base
