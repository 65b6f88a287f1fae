#pragma once

#include <cstddef>

namespace tarn::base {

// Records the largest single operator-new request made while it lives: shows that a decoder
// refused a forged header before taking the pixel buffer the header asks for.
class AllocationProbe {
  public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;
    size_t largest() const;
};

}  // namespace tarn::base
