#include "support/allocation_limit.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace velmora::testing {

namespace {

// Plain thread-locals with constant initialisers: reading them needs no
// allocation, so operator new may use them from the very first request.
thread_local std::size_t largest_allowed = SIZE_MAX;
thread_local std::size_t refused = 0;
// The same for every thread; atomics of a plain integer need no allocation
// either.
std::atomic<std::size_t> largest_allowed_everywhere = SIZE_MAX;
std::atomic<std::size_t> refused_everywhere = 0;

void* Allocate(std::size_t size) {
    if (size > largest_allowed) {
        ++refused;
        throw std::bad_alloc();
    }
    if (size > largest_allowed_everywhere.load(std::memory_order_relaxed)) {
        refused_everywhere.fetch_add(1, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    // malloc(0) may return null; every new expression needs a distinct pointer.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

}  // namespace

AllocationLimit::AllocationLimit(std::size_t largest, Threads threads) : threads_(threads) {
    if (threads_ == Threads::kEvery) {
        refused_everywhere = 0;
        largest_allowed_everywhere = largest;
    } else {
        largest_allowed = largest;
        refused = 0;
    }
}

AllocationLimit::~AllocationLimit() {
    if (threads_ == Threads::kEvery) {
        largest_allowed_everywhere = SIZE_MAX;
    } else {
        largest_allowed = SIZE_MAX;
    }
}

std::size_t AllocationLimit::Refused() const {
    return threads_ == Threads::kEvery ? refused_everywhere.load() : refused;
}

}  // namespace velmora::testing

// Every plain and nothrow form is replaced, and every delete frees with free(),
// so memory never passes between this allocator and the library's (which the
// sanitizer would report as a mismatch). The aligned forms stay the library's,
// paired with its own aligned deletes.
void* operator new(std::size_t size) {
    return velmora::testing::Allocate(size);
}

void* operator new[](std::size_t size) {
    return velmora::testing::Allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return velmora::testing::Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return velmora::testing::Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
