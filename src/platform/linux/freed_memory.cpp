/*
 * One thread sleeps until the deadline that soon() keeps moving and then calls malloc_trim;
 * destruction wakes and joins it, dropping a release still pending.
 */
#include "platform/linux/freed_memory.h"

#include <malloc.h>

namespace tarn::platform::linux_desktop {

FreedMemoryRelease::FreedMemoryRelease(std::chrono::milliseconds delay)
    : delay_(delay), thread_([this] { run(); }) {}

FreedMemoryRelease::~FreedMemoryRelease() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FreedMemoryRelease::soon() {
    {
        std::lock_guard lock(mutex_);
        due_ = std::chrono::steady_clock::now() + delay_;
    }
    changed_.notify_all();
}

int FreedMemoryRelease::releases() const {
    std::lock_guard lock(mutex_);
    return releases_;
}

void FreedMemoryRelease::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || due_; });
        if (stopping_) return;
        if (std::chrono::steady_clock::now() < *due_) {
            changed_.wait_until(lock, *due_);
            // The deadline may have moved during the wait, so it is read again before trimming.
            continue;
        }
        // Cleared before unlocking, so a soon() that comes during the trim sets a new deadline
        // that is kept.
        due_.reset();
        lock.unlock();
        malloc_trim(0);
        lock.lock();
        ++releases_;
    }
}

}  // namespace tarn::platform::linux_desktop
