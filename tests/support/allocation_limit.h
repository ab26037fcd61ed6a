// A shortage of memory, for the out-of-memory tests. A test program linked
// with velmora_allocation_limit has its own global operator new and delete,
// which every caller in the process uses (the program's code and the
// toolkit's alike). They take memory from malloc as usual, unless a limit is
// armed on the calling thread: then any request larger than the limit throws
// std::bad_alloc, as the large requests do first once the address space is
// nearly used up. Small requests still succeed, so the toolkit, a message box
// and the test itself go on working; other threads are never limited, so
// what the toolkit does in the background cannot change the outcome, unless
// the limit is armed on every thread.
//
// Unlike a lowered RLIMIT_AS this works under AddressSanitizer, whose shadow
// memory needs terabytes of address space, and fails the same requests on
// every run.
#pragma once

#include <cstddef>

namespace velmora::testing {

// Refuses requests of more than largest bytes on this thread while it lives,
// or on every thread of the process (for work that a window hands to
// threads of its own).
class AllocationLimit {
  public:
    enum class Threads { kThisOne, kEvery };
    explicit AllocationLimit(std::size_t largest, Threads threads = Threads::kThisOne);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

    // How many requests were refused so far.
    std::size_t Refused() const;

  private:
    Threads threads_;
};

}  // namespace velmora::testing
