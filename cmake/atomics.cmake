# Whether std::atomic needs libatomic: on some targets (64-bit RISC-V with
# GCC 12, for one) the compiler turns one-byte compare-and-swap into a call
# of libatomic instead of inline instructions. VELMORA_ATOMIC_LIBRARY names
# what to link then, and is empty where nothing is needed.
include(CheckCXXSourceCompiles)
set(velmora_atomic_probe "
#include <atomic>
std::atomic<bool> flag{false};
std::atomic<int> number{0};
int main() {
    bool expected = false;
    return flag.compare_exchange_strong(expected, true) && number.exchange(1) == 0 ? 0 : 1;
}")
check_cxx_source_compiles("${velmora_atomic_probe}" VELMORA_ATOMICS_BUILT_IN)
set(VELMORA_ATOMIC_LIBRARY "")
if(NOT VELMORA_ATOMICS_BUILT_IN)
    set(CMAKE_REQUIRED_LIBRARIES atomic)
    check_cxx_source_compiles("${velmora_atomic_probe}" VELMORA_ATOMICS_IN_LIBATOMIC)
    unset(CMAKE_REQUIRED_LIBRARIES)
    if(NOT VELMORA_ATOMICS_IN_LIBATOMIC)
        message(FATAL_ERROR "std::atomic links neither on its own nor with libatomic")
    endif()
    set(VELMORA_ATOMIC_LIBRARY atomic)
endif()
