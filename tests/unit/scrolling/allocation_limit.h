#pragma once

#include <cstddef>

namespace tarn::scrolling::testing {

// While set, every single allocation of more than `bytes` in this test program fails with
// std::bad_alloc, as it would on a machine out of memory. 0 lifts the limit.
void set_allocation_limit(size_t bytes);

// Lifts the limit when it goes out of scope, however the test ends.
class AllocationLimit {
  public:
    explicit AllocationLimit(size_t bytes) { set_allocation_limit(bytes); }
    ~AllocationLimit() { set_allocation_limit(0); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

}  // namespace tarn::scrolling::testing
