// Unsigned 128-bit arithmetic for the angle steps and the number
// conversions, with the same results on every target. The value is always held as two 64-bit
// halves; only the multiplication and the division have a second, faster form where the compiler
// offers one (a native 128-bit type, the divq instruction of x86-64, or the x64 intrinsics of
// MSVC). Targets without any, 32-bit x86 among them, use the portable forms written here on 32-bit
// halves. Defining VELMORA_NO_INT128 forces the portable forms everywhere, so that they can be
// tested on any machine.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#if !defined(VELMORA_NO_INT128)
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELMORA_X86_64_DIVQ 1
#endif
#if defined(__SIZEOF_INT128__)
#define VELMORA_NATIVE_INT128 1
#elif defined(_MSC_VER) && defined(_M_X64)
#include <intrin.h>
#define VELMORA_MSVC_X64 1
#endif
#endif

namespace velmora::uint128 {

struct UInt128 {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    friend bool operator==(const UInt128&, const UInt128&) = default;
};

namespace portable {

constexpr std::uint64_t kHalfMask = 0xFFFFFFFF;

// a * b from the four products of the 32-bit halves. The middle sum stays
// below 3 * 2^32, so it cannot overflow 64 bits.
constexpr UInt128 MultiplyWide(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a_low = a & kHalfMask;
    const std::uint64_t a_high = a >> 32;
    const std::uint64_t b_low = b & kHalfMask;
    const std::uint64_t b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t low_high = a_low * b_high;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t high_high = a_high * b_high;
    const std::uint64_t middle = (low_low >> 32) + (low_high & kHalfMask) + (high_low & kHalfMask);
    return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
            (middle << 32) | (low_low & kHalfMask)};
}

// n / d for n.high < d (so the quotient fits 64 bits): long division in
// base 2^32 with a normalised divisor, two quotient digits. Each estimated
// digit is corrected against the divisor's second digit until it is exact,
// which a two-digit divisor always allows (Knuth's algorithm D, step D3).
constexpr std::uint64_t DivideNarrow(UInt128 n, std::uint64_t d, std::uint64_t& remainder) {
    constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
    const int shift = std::countl_zero(d);
    d <<= shift;
    const std::uint64_t d_high = d >> 32;
    const std::uint64_t d_low = d & kHalfMask;
    // The top 64 bits of the shifted dividend; they stay below d.
    const std::uint64_t top = shift == 0 ? n.high : (n.high << shift) | (n.low >> (64 - shift));
    const std::uint64_t bottom = n.low << shift;
    const std::uint64_t next_digits[2] = {bottom >> 32, bottom & kHalfMask};
    std::uint64_t partial = top;  // the running remainder, below d
    std::uint64_t quotient = 0;
    for (const std::uint64_t next : next_digits) {
        std::uint64_t digit = partial / d_high;
        std::uint64_t digit_remainder = partial - digit * d_high;
        while (digit >= kBase || digit * d_low > ((digit_remainder << 32) | next)) {
            --digit;
            digit_remainder += d_high;
            if (digit_remainder >= kBase) {
                break;
            }
        }
        // Exact: the new remainder is below d, and the arithmetic wraps
        // modulo 2^64 only in intermediate terms that cancel.
        partial = ((partial << 32) | next) - digit * d;
        quotient = (quotient << 32) | digit;
    }
    remainder = partial >> shift;
    return quotient;
}

}  // namespace portable

// Both operations also work while compiling (the angle steps build tables
// with them), where the portable forms stand in for instructions.
constexpr UInt128 MultiplyWide(std::uint64_t a, std::uint64_t b) {
#if defined(VELMORA_NATIVE_INT128)
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#elif defined(VELMORA_MSVC_X64)
    if (std::is_constant_evaluated()) {
        return portable::MultiplyWide(a, b);
    }
    std::uint64_t high = 0;
    const std::uint64_t low = _umul128(a, b, &high);
    return {high, low};
#else
    return portable::MultiplyWide(a, b);
#endif
}

// The quotient of n / d, and its remainder; requires n.high < d, which keeps
// the quotient within 64 bits. On x86-64 that is what one divq does (it
// faults otherwise); the native 128-bit division would instead call a
// library routine that first has to find out whether the quotient fits.
constexpr std::uint64_t DivideNarrow(UInt128 n, std::uint64_t d, std::uint64_t& remainder) {
    if (std::is_constant_evaluated()) {
        return portable::DivideNarrow(n, d, remainder);
    }
#if defined(VELMORA_X86_64_DIVQ)
    std::uint64_t quotient;
    __asm__("divq %[divisor]"
            : "=a"(quotient), "=d"(remainder)
            : [divisor] "r"(d), "a"(n.low), "d"(n.high)
            : "cc");
    return quotient;
#elif defined(VELMORA_NATIVE_INT128)
    const unsigned __int128 dividend = (static_cast<unsigned __int128>(n.high) << 64) | n.low;
    const auto quotient = static_cast<std::uint64_t>(dividend / d);
    remainder = n.low - quotient * d;  // the true remainder is below d < 2^64
    return quotient;
#elif defined(VELMORA_MSVC_X64)
    return _udiv128(n.high, n.low, d, &remainder);
#else
    return portable::DivideNarrow(n, d, remainder);
#endif
}

// a + b, wrapping modulo 2^128.
constexpr UInt128 Add(UInt128 a, std::uint64_t b) {
    const std::uint64_t low = a.low + b;
    return {a.high + (low < b ? 1 : 0), low};
}

// a + b and a - b, wrapping modulo 2^128 (a - b is the two's complement
// difference), and a < b.
constexpr UInt128 Add(UInt128 a, UInt128 b) {
    const std::uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low ? 1 : 0), low};
}

constexpr UInt128 Subtract(UInt128 a, UInt128 b) {
    return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

constexpr bool Less(UInt128 a, UInt128 b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

// x * factor + addend, wrapping modulo 2^128.
constexpr UInt128 MultiplyAdd(UInt128 x, std::uint64_t factor, std::uint64_t addend) {
    const UInt128 low_product = Add(MultiplyWide(x.low, factor), addend);
    return {low_product.high + x.high * factor, low_product.low};
}

// x << bits and x >> bits for 0 <= bits < 128. A shift of 64 or more moves a
// whole half; a shift by 64 of a 64-bit value would be undefined, hence the
// separate case for 0.
constexpr UInt128 ShiftLeft(UInt128 x, int bits) {
    if (bits >= 64) {
        return {x.low << (bits - 64), 0};
    }
    if (bits == 0) {
        return x;
    }
    return {(x.high << bits) | (x.low >> (64 - bits)), x.low << bits};
}

constexpr UInt128 ShiftRight(UInt128 x, int bits) {
    if (bits >= 64) {
        return {0, x.high >> (bits - 64)};
    }
    if (bits == 0) {
        return x;
    }
    return {x.high >> bits, (x.low >> bits) | (x.high << (64 - bits))};
}

}  // namespace velmora::uint128
