/*
 * Tests a mutex that owns its value and can be poisoned, after which it refuses to lock. Locking
 * returns a result that holds either a guard or the error "lock busy" or "lock poisoned", and the
 * guard gives access to the value until it is destroyed. The tests cover contention, explicit
 * poisoning, poisoning by an exception, and moving a guard. Where a lock must be seen as taken,
 * the attempt comes from another thread than the one holding it.
 */
#include "base/poisonable_lock.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tarn::base {
namespace {

using namespace std::chrono_literals;

// Holds the lock on another thread (the standard forbids try_lock from the owning thread)
// until release() is called.
class HeldElsewhere {
  public:
    // Returns only once the thread has reported its lock attempt, so a test may count on the lock
    // being taken as soon as the object exists.
    explicit HeldElsewhere(PoisonableMutex<int>& mutex)
        : thread_([this, &mutex] {
              auto guard = mutex.lock();
              held_.set_value(guard.ok());
              // The guard lives in the lambda, so the lock is given up when this wait ends and the
              // thread function returns.
              release_.get_future().wait();
          }) {
        EXPECT_TRUE(held_.get_future().get());
    }
    ~HeldElsewhere() { release(); }

    void release() {
        // A second call, such as the destructor's after an explicit release(), finds the thread
        // already joined and does nothing; setting the promise twice would throw.
        if (!thread_.joinable()) return;
        release_.set_value();
        thread_.join();
    }

  private:
    // Members are built in declaration order, and the thread uses both promises at once, so
    // thread_ has to stay last.
    std::promise<bool> held_;
    std::promise<void> release_;
    std::thread thread_;
};

TEST(PoisonableMutex, GuardGivesExclusiveAccessAcrossThreads) {
    PoisonableMutex<std::vector<int>> mutex;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&mutex, t] {
            for (int i = 0; i < 1000; ++i) {
                auto guard = mutex.lock();
                ASSERT_TRUE(guard.ok());
                (*guard)->push_back(t);
            }
        });
    }
    // All writers are joined first, so the count must be exactly 4 x 1000; a lost or torn
    // push_back would show here.
    for (auto& thread : threads) thread.join();
    auto guard = mutex.lock();
    ASSERT_TRUE(guard.ok());
    EXPECT_EQ((*guard)->size(), 4000u);
}

TEST(PoisonableMutex, TryLockReportsBusyWithoutWaitingThenSucceedsOnceReleased) {
    PoisonableMutex<int> mutex(7);
    HeldElsewhere holder(mutex);

    const auto busy = mutex.try_lock();
    ASSERT_FALSE(busy.ok());
    EXPECT_EQ(busy.error(), "lock busy");
    // Running out of time gives the same error as not waiting at all.
    const auto timed_out = mutex.try_lock_for(5ms);
    ASSERT_FALSE(timed_out.ok());
    EXPECT_EQ(timed_out.error(), "lock busy");

    holder.release();
    // release() has joined the holder, so the lock is already free and the 10 s are only an upper
    // bound.
    auto guard = mutex.try_lock_for(10s);
    ASSERT_TRUE(guard.ok()) << guard.error();
    // The first star unwraps the result, the second reaches the value through the guard.
    EXPECT_EQ(**guard, 7);
}

TEST(PoisonableMutex, PoisonedLockRefusesEveryLaterAttempt) {
    PoisonableMutex<std::string> mutex("before");
    {
        // The inner scope ends this guard before the later attempts, which run on the same thread
        // and must not meet a lock it still owns.
        auto guard = mutex.lock();
        ASSERT_TRUE(guard.ok());
        (*guard)->assign("half");
        guard->poison();
    }
    EXPECT_TRUE(mutex.poisoned());
    for (const auto& attempt : {mutex.lock(), mutex.try_lock(), mutex.try_lock_for(1s)}) {
        ASSERT_FALSE(attempt.ok());
        EXPECT_EQ(attempt.error(), "lock poisoned");
    }
}

// A waiter that was already queued when the holder poisoned it must not get in.
TEST(PoisonableMutex, WaiterQueuedBeforePoisoningIsRefused) {
    PoisonableMutex<int> mutex;
    auto guard = mutex.lock();
    ASSERT_TRUE(guard.ok());
    // launch::async forces a real second thread; a deferred call would run only inside get() and
    // never wait in the queue.
    auto waiter = std::async(std::launch::async, [&mutex] { return mutex.lock().ok(); });
    std::this_thread::sleep_for(20ms);  // give the waiter a chance to block; either order passes
    // Poison first, release second: the other way round, the waiter could take a lock that is not
    // poisoned yet. The guard is released by moving it into a scope that ends at once.
    guard->poison();
    { auto released = std::move(*guard); }
    EXPECT_FALSE(waiter.get());
}

TEST(PoisonableMutex, ExceptionThroughHolderPoisons) {
    PoisonableMutex<int> mutex;
    try {
        auto guard = mutex.lock();
        ASSERT_TRUE(guard.ok());
        **guard = 1;
        // Unwinding destroys the guard with the value already changed to 1, so the update may be
        // half done and the lock must be poisoned.
        throw std::runtime_error("update failed");
    } catch (const std::runtime_error&) {
    }
    const auto after = mutex.lock();
    ASSERT_FALSE(after.ok());
    EXPECT_EQ(after.error(), "lock poisoned");
}

// A guard taken and released inside a destructor that runs during unwinding finished its work.
TEST(PoisonableMutex, GuardUsedWhileUnwindingButReleasedNormallyDoesNotPoison) {
    PoisonableMutex<int> mutex;
    struct Cleanup {
        PoisonableMutex<int>& mutex;
        ~Cleanup() {
            // An exception is in flight both when this guard is taken and when it is released.
            // Poisoning therefore cannot depend on whether any exception is active, only on
            // whether one began during the guard's life.
            auto guard = mutex.lock();
            if (guard.ok()) **guard = 42;
        }
    };
    try {
        // Built before the throw, so that its destructor runs during unwinding.
        Cleanup cleanup{mutex};
        throw std::runtime_error("unrelated");
    } catch (const std::runtime_error&) {
    }
    auto guard = mutex.lock();
    ASSERT_TRUE(guard.ok()) << guard.error();
    EXPECT_EQ(**guard, 42);
}

TEST(PoisonableMutex, MovedGuardKeepsTheLockUntilItsNewOwnerEnds) {
    PoisonableMutex<int> mutex;
    auto result = mutex.lock();
    ASSERT_TRUE(result.ok());
    // The moved-from guard stays alive inside result until the test ends and must neither hold nor
    // release the lock.
    auto moved = std::move(*result);
    {
        auto other = std::async(std::launch::async, [&mutex] { return mutex.try_lock().ok(); });
        EXPECT_FALSE(other.get());
    }
    { auto last = std::move(moved); }
    // Now that the last owner has gone out of scope, the same attempt succeeds.
    auto other = std::async(std::launch::async, [&mutex] { return mutex.try_lock().ok(); });
    EXPECT_TRUE(other.get());
}

}  // namespace
}  // namespace tarn::base
