#include "allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_tracking{false};
std::atomic<size_t> g_largest{0};
}  // namespace

// Replaces the global allocation functions of the test binary; kept in a file of its own so
// nothing inlines the pairing of these with the library's allocations.
void* operator new(size_t size) {
    if (g_tracking.load() && size > g_largest.load()) g_largest.store(size);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace tarn::base {

AllocationProbe::AllocationProbe() {
    g_largest = 0;
    g_tracking = true;
}
AllocationProbe::~AllocationProbe() {
    g_tracking = false;
}
size_t AllocationProbe::largest() const {
    return g_largest.load();
}

}  // namespace tarn::base
