// Replaces the program's global operator new so that a test can make large allocations fail.
#include "allocation_limit.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Zero means no limit. The value is set at compile time, so allocations made before main starts
// already find it valid.
std::atomic<size_t> limit{0};

void* allocate(size_t bytes) {
    const size_t most = limit.load(std::memory_order_relaxed);
    if (most != 0 && bytes > most) throw std::bad_alloc();
    // malloc may return null for zero bytes, but operator new must return a real pointer, so one
    // byte is requested.
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) return memory;
    throw std::bad_alloc();
}

}  // namespace

namespace tarn::scrolling::testing {

void set_allocation_limit(size_t bytes) {
    limit.store(bytes, std::memory_order_relaxed);
}

}  // namespace tarn::scrolling::testing

void* operator new(size_t bytes) {
    return allocate(bytes);
}
void* operator new[](size_t bytes) {
    return allocate(bytes);
}
// Has to match allocate: the memory comes from malloc, so each form of delete replaced here hands
// it to free.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, size_t) noexcept {
    std::free(memory);
}
