#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace tarn::platform::linux_desktop {

// Gives the memory the allocator holds free back to the system a moment after the last of a
// burst of large allocations (a capture's pixels, its PNG and their texts), instead of leaving it
// in the per-thread pools for the life of the program. Runs on a thread of its own.
class FreedMemoryRelease {
  public:
    explicit FreedMemoryRelease(std::chrono::milliseconds delay);
    ~FreedMemoryRelease();
    FreedMemoryRelease(const FreedMemoryRelease&) = delete;
    FreedMemoryRelease& operator=(const FreedMemoryRelease&) = delete;

    // (Re)starts the delay; the memory goes back when it ends. Safe from any thread.
    void soon();
    // How many times memory was given back so far.
    int releases() const;

  private:
    void run();

    const std::chrono::milliseconds delay_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::chrono::steady_clock::time_point> due_;
    bool stopping_ = false;
    int releases_ = 0;
    std::thread thread_;
};

}  // namespace tarn::platform::linux_desktop
