// The 80-bit steps of the everyday angle conversion on double arithmetic.
//
// The x87 unit rounds each exact result v to nearest even at 64 bits, then
// once more to 53 bits where it is stored. That double rounding ends
// elsewhere than v rounded once to 53 bits (the double operation's result r)
// only when the 64-bit rounding lands exactly on the midpoint between r and
// its neighbour on v's side and the tie then goes to that neighbour. The
// midpoint's last 64-bit bit is 0, so every v within half a 64-bit unit of
// it, bounds included, rounds onto it; the tie goes to the neighbour when r
// is odd. So the results differ only when r is odd (hence not a power of two,
// with both neighbours one ulp away) and |v - r| >= 1/2 ulp - 2^-12 ulp =
// (2047/4096) ulp.
//
// Each step below returns r and a doubt that is nonzero whenever r might not
// be the unit's double; a doubted angle is converted by the integer steps of
// extended_steps.h instead. The steps rely on every double operation being
// rounded once, to nearest even, at 53 bits: no excess precision
// (kNoExcessPrecision), rounding to nearest (UnitRoundsToNearest, checked at
// run time), and operands, results and errors far from overflow and from the
// subnormal range, which the everyday angles keep to (see survey_math.cpp).
// Flushing subnormals to zero then changes nothing, since none ever arises.
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/extended_steps.h"

#if defined(__SSE2_MATH__) && (defined(__x86_64__) || defined(__i386__))
#include <xmmintrin.h>
#define VELMORA_NEAREST_READS_MXCSR 1
#endif

namespace velmora::nearest {

static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559);

// Whether double operations round once at 53 bits in this build. (Where they
// run on the x87 unit they keep 64 bits and round again when stored.)
inline constexpr bool kNoExcessPrecision = FLT_EVAL_METHOD == 0;

// Whether double operations round to nearest now, when they run on SSE
// (where the rounding-control field of MXCSR, bits 13 and 14, is 0 for
// nearest; its flush-to-zero and denormals-are-zero bits do not matter here).
// Elsewhere, by trying it: 1 + 3/4 ulp and 1 + 1/4 ulp lie either side of the
// midpoint 1 + 1/2 ulp, so only rounding to nearest takes the first up and
// the second down (upward takes both up, downward and towards zero take both
// down). Their difference, 0 or one ulp, is exact in any mode. The operand is
// volatile, so the sums are computed in the current mode, never folded by the
// compiler.
inline bool RoundsToNearestByProbe() {
    static const volatile double one = 1.0;
    constexpr double kUlpOfOne = 0x1p-52;
    const double probe = one;
    return (probe + 0.75 * kUlpOfOne) - (probe + 0.25 * kUlpOfOne) == kUlpOfOne;
}

inline bool UnitRoundsToNearest() {
#if defined(VELMORA_NEAREST_READS_MXCSR)
    constexpr unsigned kRoundingControl = 0x6000;
    return (_mm_getcsr() & kRoundingControl) == 0;
#else
    return RoundsToNearestByProbe();
#endif
}

// One step: the double result, and a doubt that is 0 whenever that result is
// certainly what the unit stores for the step.
struct Step {
    double rounded;
    std::uint64_t doubt;
};

// a + b where a is zero, or a's exponent is at least b's, or the sum is
// exact. Then the error e = v - r is b - (r - a), exactly (Dekker's fast
// two-sum; for an exact sum, r - a is b itself).
//
// The doubt is the bits of (r + e k) - r for k = 1 + 2^-10. In the case
// above, |e k| lies between (2047/4096) (1 + 2^-10) (1 - 2^-53) ulp >
// 0.50024 ulp and (1/2) (1 + 2^-10) (1 + 2^-53) ulp < ulp, so r + e k rounds
// to r's neighbour and the (exact) difference is one ulp, never zero.
// Otherwise it is zero unless |e| is within about 2^-11 ulp of half an ulp or
// r is a power of two: rare.
//
// e k is formed as e + e 2^-10, whose product is exact: it rounds once like
// e * k, and leaves no product for a compiler to fuse with the sum after it.
inline Step Sum(double a, double b) {
    constexpr double kDoubtStep = 0x1p-10;
    const double sum = a + b;
    const double error = b - (sum - a);
    const double scaled_error = error + error * kDoubtStep;
    return {sum, std::bit_cast<std::uint64_t>((sum + scaled_error) - sum)};
}

// a * b for positive normal a and b with a normal product. The exact product
// of the 53-bit significands is n in [2^104, 2^106); the product's rounding
// drops its low 53 bits if n >= 2^105, else its low 52. Moved to the top of a
// 64-bit word, those dropped bits are d = 2^64 (v - trunc(v)) / ulp, and
// |v - r| >= (2047/4096) ulp exactly when |d - 2^63| <= 2^52. Integer
// arithmetic, so the window is exact; it also holds v exactly halfway
// (d = 2^63), which both roundings take to even, a harmless doubt.
inline Step Product(double a, double b) {
    constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 52;
    constexpr std::uint64_t kWindowLow = extended::kTopBit - (std::uint64_t{1} << 52);
    constexpr std::uint64_t kWindowWidth = std::uint64_t{1} << 53;
    const std::uint64_t sa =
        (std::bit_cast<std::uint64_t>(a) & extended::kDoubleFraction) | kHiddenBit;
    const std::uint64_t sb =
        (std::bit_cast<std::uint64_t>(b) & extended::kDoubleFraction) | kHiddenBit;
    const uint128::UInt128 n = uint128::MultiplyWide(sa, sb);
    const bool top_bit_105 = (n.high >> 41) != 0;  // n.high is n >> 64, below 2^42
    const std::uint64_t dropped = top_bit_105 ? n.low << 11 : n.low << 12;
    return {a * b, dropped - kWindowLow <= kWindowWidth ? 1u : 0u};
}

constexpr std::uint32_t OddPart(std::uint32_t n) {
    return n >> std::countr_zero(n);
}

// a / kDivisor needs no doubt: for a divisor B * 2^k with B odd and below
// 2^11 (3600 is 225 * 2^4, 180 is 45 * 2^2), rounding twice always agrees
// with rounding once. Let q = a / kDivisor rounded and u the spacing of
// doubles around q on the exact quotient's side. a is at least 2^k q, so a is
// a multiple of 2^k u, as is kDivisor q; a - kDivisor (q +- u/2) is then a
// multiple of 2^(k-1) u, so the exact quotient lies a multiple of u / (2B)
// away from the midpoint q +- u/2. Never zero: a quotient on the midpoint
// would put the odd factor B (2 q/u +- 1) >= 2^53 into a's 53-bit
// significand. The 64-bit rounding moves the quotient by at most
// 2^-12 u < u / (2B), so it never reaches the midpoint, and the 53-bit
// rounding after it goes the same way as the one from the exact quotient.
template <std::uint32_t kDivisor>
double Quotient(double a) {
    static_assert(kDivisor != 0 && OddPart(kDivisor) < 2048);
    return a / kDivisor;
}

}  // namespace velmora::nearest
