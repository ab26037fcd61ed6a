// Puts the floating-point unit in a named setting, as another part of a
// process may leave it: "nearest" (the default), "upward", "downward",
// "towardzero", "flush-to-zero" (results that would be subnormal become
// zero and subnormal operands read as zero, what a library built with
// -ffast-math switches on for the whole process), and on the x87 unit
// "x87-53" and "x87-24" (its precision control). Threads started afterwards
// inherit the setting. For the cross-target checks.
#pragma once

#include <cfenv>
#include <cstdint>
#include <cstring>

#if defined(__GLIBC__) && (defined(__i386__) || defined(__x86_64__))
#include <fpu_control.h>
#define VELMORA_HAVE_X87_CONTROL 1
#endif
#if defined(__SSE2__) && (defined(__i386__) || defined(__x86_64__))
#include <xmmintrin.h>
#define VELMORA_HAVE_MXCSR 1
#endif

namespace velmora {

// False where the target has no such mode.
inline bool FlushSubnormalsToZero() {
#if defined(VELMORA_HAVE_MXCSR)
    constexpr unsigned kFlushToZero = 0x8000;
    constexpr unsigned kDenormalsAreZero = 0x0040;
    _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero);
    return true;
#elif defined(__aarch64__)
    constexpr std::uint64_t kFlushToZero = std::uint64_t{1} << 24;  // FPCR.FZ, both ways
    std::uint64_t control = 0;
    __asm__ volatile("mrs %0, fpcr" : "=r"(control));
    __asm__ volatile("msr fpcr, %0" : : "r"(control | kFlushToZero));
    return true;
#else
    return false;
#endif
}

// False for a name it does not know, or a setting this target cannot take.
inline bool ApplyFloatingPointSetting(const char* setting) {
    if (std::strcmp(setting, "nearest") == 0) {
        return true;
    }
    if (std::strcmp(setting, "upward") == 0) {
        return std::fesetround(FE_UPWARD) == 0;
    }
    if (std::strcmp(setting, "downward") == 0) {
        return std::fesetround(FE_DOWNWARD) == 0;
    }
    if (std::strcmp(setting, "towardzero") == 0) {
        return std::fesetround(FE_TOWARDZERO) == 0;
    }
    if (std::strcmp(setting, "flush-to-zero") == 0) {
        return FlushSubnormalsToZero();
    }
#if defined(VELMORA_HAVE_X87_CONTROL)
    const bool double_precision = std::strcmp(setting, "x87-53") == 0;
    if (double_precision || std::strcmp(setting, "x87-24") == 0) {
        fpu_control_t word = 0;
        _FPU_GETCW(word);
        word = (word & ~_FPU_EXTENDED) | (double_precision ? _FPU_DOUBLE : _FPU_SINGLE);
        _FPU_SETCW(word);
        return true;
    }
#endif
    return false;
}

// Back to the default: rounding to nearest, no flushing, and the x87 unit at
// its full 64-bit precision.
inline void RestoreDefaultFloatingPointSetting() {
    std::fesetround(FE_TONEAREST);
#if defined(VELMORA_HAVE_MXCSR)
    constexpr unsigned kFlushToZero = 0x8000;
    constexpr unsigned kDenormalsAreZero = 0x0040;
    _mm_setcsr(_mm_getcsr() & ~(kFlushToZero | kDenormalsAreZero));
#elif defined(__aarch64__)
    constexpr std::uint64_t kFlushToZero = std::uint64_t{1} << 24;
    std::uint64_t control = 0;
    __asm__ volatile("mrs %0, fpcr" : "=r"(control));
    __asm__ volatile("msr fpcr, %0" : : "r"(control & ~kFlushToZero));
#endif
#if defined(VELMORA_HAVE_X87_CONTROL)
    fpu_control_t word = 0;
    _FPU_GETCW(word);
    word |= _FPU_EXTENDED;
    _FPU_SETCW(word);
#endif
}

}  // namespace velmora
