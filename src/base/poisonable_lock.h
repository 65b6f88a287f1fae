#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <utility>

#include "base/result.h"

namespace tarn::base {

// A mutex that owns its data and refuses further access once a holder has marked it poisoned,
// so a half-finished update is never seen as valid. Errors are the bare cause ("lock poisoned",
// "lock busy"); callers answer "Lock error: {}".
template <class T>
class PoisonableMutex {
  public:
    class Guard {
      public:
        Guard(Guard&& other) noexcept
            : owner_(other.owner_),
              lock_(std::move(other.lock_)),
              exceptions_at_entry_(other.exceptions_at_entry_) {}
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

        // Leaving because of an exception means the update may be half done. Counting rather
        // than testing for "any" keeps guards used inside destructors during unwinding clean.
        ~Guard() {
            if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_) poison();
        }

        T& get() { return owner_->value_; }
        const T& get() const { return owner_->value_; }
        T& operator*() { return get(); }
        const T& operator*() const { return get(); }
        T* operator->() { return &get(); }
        const T* operator->() const { return &get(); }

        // For a holder that fails mid-update: every later lock attempt fails.
        void poison() { owner_->poisoned_.store(true, std::memory_order_release); }

      private:
        friend class PoisonableMutex;
        Guard(PoisonableMutex& owner, std::unique_lock<std::timed_mutex> lock)
            : owner_(&owner),
              lock_(std::move(lock)),
              exceptions_at_entry_(std::uncaught_exceptions()) {}

        PoisonableMutex* owner_;
        std::unique_lock<std::timed_mutex> lock_;
        int exceptions_at_entry_;
    };

    PoisonableMutex() = default;
    explicit PoisonableMutex(T value) : value_(std::move(value)) {}
    template <class... Args>
    explicit PoisonableMutex(std::in_place_t, Args&&... args)
        : value_(std::forward<Args>(args)...) {}
    PoisonableMutex(const PoisonableMutex&) = delete;
    PoisonableMutex& operator=(const PoisonableMutex&) = delete;

    // Waits for the lock. Fails at once, without waiting, if already poisoned.
    Result<Guard> lock() {
        if (poisoned()) return poisoned_error();
        return admit(std::unique_lock(mutex_));
    }

    // Never waits.
    Result<Guard> try_lock() {
        if (poisoned()) return poisoned_error();
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) return busy_error();
        return admit(std::move(lock));
    }

    template <class Rep, class Period>
    Result<Guard> try_lock_for(std::chrono::duration<Rep, Period> timeout) {
        if (poisoned()) return poisoned_error();
        std::unique_lock lock(mutex_, timeout);
        if (!lock.owns_lock()) return busy_error();
        return admit(std::move(lock));
    }

    bool poisoned() const { return poisoned_.load(std::memory_order_acquire); }

  private:
    static Error poisoned_error() { return fail("lock poisoned"); }
    static Error busy_error() { return fail("lock busy"); }

    // The previous holder may have poisoned it while we waited.
    Result<Guard> admit(std::unique_lock<std::timed_mutex> lock) {
        if (poisoned()) return poisoned_error();
        return Guard(*this, std::move(lock));
    }

    std::timed_mutex mutex_;
    std::atomic<bool> poisoned_{false};
    T value_{};
};

}  // namespace tarn::base
