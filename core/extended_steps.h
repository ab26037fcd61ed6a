// The arithmetic of an x87 unit set to 64-bit mantissas, done on integers.
//
// The survey formulas were first run on such a unit: every operation was
// computed in the 80-bit format (64-bit significand, rounded to nearest even)
// and rounded once more, to a double, where its value was stored. The digits
// a surveyor sees depend on that double rounding, so it is reproduced here
// with integer operations on the significand bits alone. No floating-point
// instruction takes part in a result: the bits are the same on every CPU,
// with every compiler and flag, in every rounding mode and at every x87
// precision setting.
//
// Extended holds one 80-bit value; the functions with "Extended" in their
// name are its operations (each rounded to 64 bits), Store rounds one to a
// double and StoreAsFloat rounds a double to a float.
#pragma once

#include <bit>
#include <cstdint>

#include "integer/uint128.h"

namespace velmora::extended {

using uint128::UInt128;

// One value of the 80-bit format: sign, 64-bit significand with its top bit
// set (for nonzero finite values) and the exponent of its lowest bit.
struct Extended {
    enum class Kind : std::uint8_t { kZero, kFinite, kInfinity, kNaN };
    Kind kind;
    bool negative;
    std::uint64_t significand;
    int exponent;  // value = significand * 2^exponent
};

inline constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
// The quiet bit of an 80-bit NaN; loading a double sets it, as the unit does.
inline constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
inline constexpr std::uint64_t kDoubleFraction = (std::uint64_t{1} << 52) - 1;
inline constexpr std::uint64_t kDoubleSign = kTopBit;
inline constexpr std::uint64_t kDoubleInfinity = 0x7FF0000000000000;

// The NaN an invalid operation gives (infinity minus infinity, zero times
// infinity, 0/0, square root of a negative number): negative, quiet, no
// payload, as the x87 and SSE units give it.
inline constexpr Extended kDefaultNaN{Extended::Kind::kNaN, true, kTopBit | kQuietBit, 0};

constexpr Extended Zero(bool negative) {
    return {Extended::Kind::kZero, negative, 0, 0};
}
constexpr Extended Infinity(bool negative) {
    return {Extended::Kind::kInfinity, negative, 0, 0};
}

// A double as an 80-bit value: exact, subnormals normalised, NaNs made quiet.
constexpr Extended Load(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits & kDoubleSign) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & kDoubleFraction;
    if (biased == 0x7FF) {
        if (fraction == 0) {
            return Infinity(negative);
        }
        return {Extended::Kind::kNaN, negative, kTopBit | kQuietBit | (fraction << 11), 0};
    }
    if (biased == 0) {
        if (fraction == 0) {
            return Zero(negative);
        }
        const int shift = std::countl_zero(fraction);
        return {Extended::Kind::kFinite, negative, fraction << shift, -1074 - shift};
    }
    // 53 significant bits moved to the top of 64: the lowest is 2^(biased-1075).
    return {Extended::Kind::kFinite, negative, ((std::uint64_t{1} << 52) | fraction) << 11,
            biased - 1075 - 11};
}

// The nearest 80-bit value to (wide * 2^exponent), wide nonzero. Bit 0 of
// `wide` may be a sticky bit standing for more nonzero bits below it; that
// is exact enough as long as the leading bit lies at least two places above
// the 65th bit from the top, which every caller ensures.
constexpr Extended RoundToExtended(bool negative, UInt128 wide, int exponent) {
    const int shift =
        wide.high != 0 ? std::countl_zero(wide.high) : 64 + std::countl_zero(wide.low);
    wide = uint128::ShiftLeft(wide, shift);
    exponent -= shift;
    std::uint64_t significand = wide.high;
    if (wide.low > kTopBit || (wide.low == kTopBit && (significand & 1) != 0)) {
        ++significand;
        if (significand == 0) {  // carried out: 2^64 is 2^63 one binade up
            significand = kTopBit;
            ++exponent;
        }
    }
    return {Extended::Kind::kFinite, negative, significand, exponent + 64};
}

// A significand rounded to nearest even at a shorter precision.
struct Rounded {
    std::uint64_t kept;  // the value is kept * 2^lowest
    int lowest;
};

// Rounds significand * 2^exponent (top bit set) to `precision` bits, or to
// fewer below 2^min_exponent where the target format's subnormals have a
// fixed lowest bit. No sticky bit: the value being rounded is an exact
// 80-bit value, which is what makes the x87 store a double rounding.
constexpr Rounded RoundSignificand(std::uint64_t significand, int exponent, int precision,
                                   int min_exponent) {
    const int leading = exponent + 63;
    const int subnormal_lowest = min_exponent - (precision - 1);
    const int drop = leading >= min_exponent ? 64 - precision : subnormal_lowest - exponent;
    if (drop > 64) {
        return {0, subnormal_lowest};  // below half the smallest subnormal
    }
    std::uint64_t kept = 0;
    std::uint64_t rest = significand;
    std::uint64_t half = kTopBit;
    if (drop < 64) {
        kept = significand >> drop;
        rest = significand & ((std::uint64_t{1} << drop) - 1);
        half = std::uint64_t{1} << (drop - 1);
    }
    if (rest > half || (rest == half && (kept & 1) != 0)) {
        ++kept;  // may reach 2^precision: the caller moves up a binade
    }
    return {kept, exponent + drop};
}

// An 80-bit value stored as a double: rounded to 53 bits (fewer for
// subnormals), beyond the largest double to infinity. A NaN keeps its sign
// and the top 52 bits of its payload.
constexpr double Store(const Extended& x) {
    const std::uint64_t sign = x.negative ? kDoubleSign : 0;
    switch (x.kind) {
        case Extended::Kind::kZero:
            return std::bit_cast<double>(sign);
        case Extended::Kind::kInfinity:
            return std::bit_cast<double>(sign | kDoubleInfinity);
        case Extended::Kind::kNaN:
            return std::bit_cast<double>(sign | kDoubleInfinity |
                                         ((x.significand >> 11) & kDoubleFraction));
        case Extended::Kind::kFinite:
            break;
    }
    Rounded r = RoundSignificand(x.significand, x.exponent, 53, -1022);
    if (r.kept < (std::uint64_t{1} << 52)) {
        return std::bit_cast<double>(sign | r.kept);  // subnormal or zero
    }
    if (r.kept == (std::uint64_t{1} << 53)) {
        r = {r.kept >> 1, r.lowest + 1};
    }
    const int biased = r.lowest + 52 + 1023;
    if (biased > 2046) {
        return std::bit_cast<double>(sign | kDoubleInfinity);
    }
    return std::bit_cast<double>(sign | (static_cast<std::uint64_t>(biased) << 52) |
                                 (r.kept & kDoubleFraction));
}

// A double stored as a float, returned as the (exactly equal) double: nearest
// even at 24 bits, float subnormals below 2^-126, infinity beyond the
// largest float. A NaN keeps its sign and the top 23 bits of its payload.
constexpr double StoreAsFloat(double value) {
    const Extended x = Load(value);
    const std::uint64_t sign = x.negative ? kDoubleSign : 0;
    if (x.kind == Extended::Kind::kNaN) {
        constexpr std::uint64_t kFloatPayload = kDoubleFraction & ~((std::uint64_t{1} << 29) - 1);
        return std::bit_cast<double>(std::bit_cast<std::uint64_t>(Store(x)) &
                                     (kDoubleSign | kDoubleInfinity | kFloatPayload));
    }
    if (x.kind != Extended::Kind::kFinite) {
        return value;
    }
    Rounded r = RoundSignificand(x.significand, x.exponent, 24, -126);
    if (r.kept == 0) {
        return std::bit_cast<double>(sign);
    }
    if (r.kept == (std::uint64_t{1} << 24)) {
        r = {r.kept >> 1, r.lowest + 1};
    }
    const int top = 63 - std::countl_zero(r.kept);
    if (r.lowest + top > 127) {
        return std::bit_cast<double>(sign | kDoubleInfinity);
    }
    // Every float is a normal double: re-encode with the double's exponent.
    const std::uint64_t biased = static_cast<std::uint64_t>(r.lowest + top + 1023);
    return std::bit_cast<double>(sign | (biased << 52) |
                                 ((r.kept << (52 - top)) & kDoubleFraction));
}

// The NaN an operation with NaN operands gives: the one with the larger
// payload, the positive one of two equal payloads.
constexpr Extended PropagateNaN(const Extended& a, const Extended& b) {
    if (a.kind != Extended::Kind::kNaN) {
        return b;
    }
    if (b.kind != Extended::Kind::kNaN) {
        return a;
    }
    if (a.significand != b.significand) {
        return a.significand > b.significand ? a : b;
    }
    return a.negative ? b : a;
}

constexpr bool IsNaN(const Extended& x) {
    return x.kind == Extended::Kind::kNaN;
}

constexpr Extended Negated(Extended x) {
    x.negative = !x.negative;
    return x;
}

// wide >> shift, with every bit shifted out ORed into bit 0.
constexpr UInt128 ShiftRightSticky(UInt128 wide, int shift) {
    if (shift == 0) {
        return wide;
    }
    if (shift >= 128) {
        return {0, (wide.high | wide.low) != 0 ? 1u : 0u};
    }
    if (shift >= 64) {
        const bool lost = wide.low != 0 || (shift > 64 && (wide.high << (128 - shift)) != 0);
        return {0, (wide.high >> (shift - 64)) | (lost ? 1u : 0u)};
    }
    const bool lost = (wide.low << (64 - shift)) != 0;
    return {wide.high >> shift,
            (wide.low >> shift) | (wide.high << (64 - shift)) | (lost ? 1u : 0u)};
}

// |a| >= |b| for nonzero finite values.
constexpr bool MagnitudeAtLeast(const Extended& a, const Extended& b) {
    return a.exponent != b.exponent ? a.exponent > b.exponent : a.significand >= b.significand;
}

// a + b of two nonzero finite values. The larger significand sits at bits
// 126..63 (room for a carry above it), the smaller one is shifted right from
// there with a sticky bit. Only a shift of 0 or 1 can cancel more than one
// leading bit, and such a shift loses nothing, so the sticky bit always lies
// far below the rounding position.
constexpr Extended AddFinite(Extended a, Extended b) {
    if (!MagnitudeAtLeast(a, b)) {
        const Extended t = a;
        a = b;
        b = t;
    }
    const UInt128 big{a.significand >> 1, a.significand << 63};
    const UInt128 small =
        ShiftRightSticky({b.significand >> 1, b.significand << 63}, a.exponent - b.exponent);
    UInt128 sum{};
    if (a.negative == b.negative) {
        sum = uint128::Add(big, small);
    } else {
        sum = uint128::Subtract(big, small);
        if ((sum.high | sum.low) == 0) {
            return Zero(false);  // x - x is +0 when rounding to nearest
        }
    }
    return RoundToExtended(a.negative, sum, a.exponent - 63);
}

constexpr Extended AddExtended(const Extended& a, const Extended& b) {
    if (IsNaN(a) || IsNaN(b)) {
        return PropagateNaN(a, b);
    }
    if (a.kind == Extended::Kind::kInfinity || b.kind == Extended::Kind::kInfinity) {
        if (a.kind == b.kind && a.negative != b.negative) {
            return kDefaultNaN;  // infinity minus infinity
        }
        return a.kind == Extended::Kind::kInfinity ? a : b;
    }
    if (a.kind == Extended::Kind::kZero) {
        // -0 + -0 is -0; +0 + -0 is +0 when rounding to nearest.
        return b.kind == Extended::Kind::kZero ? Zero(a.negative && b.negative) : b;
    }
    if (b.kind == Extended::Kind::kZero) {
        return a;
    }
    return AddFinite(a, b);
}

constexpr Extended SubtractExtended(const Extended& a, const Extended& b) {
    // A NaN operand passes through with its own sign.
    return AddExtended(a, IsNaN(b) ? b : Negated(b));
}

constexpr Extended MultiplyExtended(const Extended& a, const Extended& b) {
    if (IsNaN(a) || IsNaN(b)) {
        return PropagateNaN(a, b);
    }
    const bool negative = a.negative != b.negative;
    const bool a_zero = a.kind == Extended::Kind::kZero;
    const bool b_zero = b.kind == Extended::Kind::kZero;
    if (a.kind == Extended::Kind::kInfinity || b.kind == Extended::Kind::kInfinity) {
        return a_zero || b_zero ? kDefaultNaN : Infinity(negative);
    }
    if (a_zero || b_zero) {
        return Zero(negative);
    }
    // Both significands are at least 2^63, so the product's leading bit is
    // bit 126 or 127: no sticky bit is needed, the product is exact.
    return RoundToExtended(negative, uint128::MultiplyWide(a.significand, b.significand),
                           a.exponent + b.exponent);
}

// The 128-bit quotient of two significands (top bits set), as
// floor(n * 2^127 / d) or floor(n * 2^128 / d), with a sticky bit; the
// returned exponent adjustment says which.
constexpr UInt128 DivideSignificands(std::uint64_t n, std::uint64_t d, int& exponent) {
    std::uint64_t hi = n;
    std::uint64_t lo = 0;
    exponent = -128;
    if (n >= d) {  // the first digit needs hi < d: halve the dividend
        hi = n >> 1;
        lo = n << 63;
        exponent = -127;
    }
    std::uint64_t remainder = 0;
    const std::uint64_t q1 = uint128::DivideNarrow({hi, lo}, d, remainder);  // in [2^63, 2^64)
    const std::uint64_t q0 = uint128::DivideNarrow({remainder, 0}, d, remainder);
    return {q1, q0 | (remainder != 0 ? 1u : 0u)};
}

constexpr Extended DivideExtended(const Extended& a, const Extended& b) {
    if (IsNaN(a) || IsNaN(b)) {
        return PropagateNaN(a, b);
    }
    const bool negative = a.negative != b.negative;
    const bool a_infinite = a.kind == Extended::Kind::kInfinity;
    const bool b_infinite = b.kind == Extended::Kind::kInfinity;
    const bool a_zero = a.kind == Extended::Kind::kZero;
    const bool b_zero = b.kind == Extended::Kind::kZero;
    if ((a_infinite && b_infinite) || (a_zero && b_zero)) {
        return kDefaultNaN;
    }
    if (a_infinite || b_zero) {
        return Infinity(negative);
    }
    if (a_zero || b_infinite) {
        return Zero(negative);
    }
    int adjustment = 0;
    const UInt128 q = DivideSignificands(a.significand, b.significand, adjustment);
    return RoundToExtended(negative, q, a.exponent - b.exponent + adjustment);
}

// a / (odd * 2^power) for a small odd divisor (3600 is 225 * 2^4, 180 is
// 45 * 2^2): the same value as DivideExtended, with single-word divisions
// by a constant in place of the long division.
template <std::uint64_t kOdd, int kPower>
constexpr Extended DivideBySmallConstant(const Extended& a) {
    static_assert(kOdd % 2 == 1 && kOdd < (std::uint64_t{1} << 31));
    if (a.kind != Extended::Kind::kFinite) {
        return a;  // zero, infinity and NaN are unchanged by a positive divisor
    }
    // floor(significand * 2^64 / kOdd) in 32-bit steps; each remainder is
    // below 2^31, so (remainder * 2^32 + digit) fits in 64 bits.
    const std::uint64_t q_hi = a.significand / kOdd;
    std::uint64_t r = a.significand % kOdd;
    const std::uint64_t q_mid = (r << 32) / kOdd;
    r = (r << 32) % kOdd;
    const std::uint64_t q_lo = (r << 32) / kOdd;
    r = (r << 32) % kOdd;
    // q_hi >= 2^63 / 2^31: the leading bit is far above the sticky bit.
    const UInt128 q{q_hi, (q_mid << 32) | q_lo | (r != 0 ? 1u : 0u)};
    return RoundToExtended(a.negative, q, a.exponent - 64 - kPower);
}

// floor(sqrt(n)) of a 128-bit n and the remainder n - root^2, one bit of
// the root per step.
constexpr std::uint64_t SquareRootWide(UInt128 n, UInt128& remainder) {
    UInt128 root{0, 0};
    UInt128 bit{std::uint64_t{1} << 62, 0};  // the highest power of 4 in 128 bits
    while ((bit.high | bit.low) != 0) {
        const UInt128 trial = uint128::Add(root, bit);
        root = uint128::ShiftRight(root, 1);
        if (!uint128::Less(n, trial)) {
            n = uint128::Subtract(n, trial);
            root = uint128::Add(root, bit);
        }
        bit = {bit.high >> 2, (bit.low >> 2) | (bit.high << 62)};
    }
    remainder = n;
    return root.low;
}

constexpr Extended SquareRootExtended(const Extended& a) {
    if (IsNaN(a)) {
        return a;
    }
    if (a.kind == Extended::Kind::kZero) {
        return a;  // sqrt(-0) is -0
    }
    if (a.negative) {
        return kDefaultNaN;
    }
    if (a.kind == Extended::Kind::kInfinity) {
        return a;
    }
    // An even exponent halves exactly: the radicand is the significand moved
    // up by 63 or 64 bits, in [2^126, 2^128), so the root has 64 bits.
    const bool odd = (a.exponent & 1) != 0;
    const UInt128 radicand =
        odd ? UInt128{a.significand >> 1, a.significand << 63} : UInt128{a.significand, 0};
    const int exponent = a.exponent - (odd ? 63 : 64);
    UInt128 remainder{};
    const std::uint64_t root = SquareRootWide(radicand, remainder);
    // The root's next bit is 1 when n >= (root + 1/2)^2, that is when the
    // remainder exceeds root (a root never lies exactly halfway).
    const bool half = remainder.high != 0 || remainder.low > root;
    const bool inexact = (remainder.high | remainder.low) != 0;
    const UInt128 value{root >> 1,
                        (root << 63) | (half ? std::uint64_t{1} << 62 : 0) | (inexact ? 1u : 0u)};
    return RoundToExtended(false, value, exponent / 2 - 63);
}

// The arc tangent, rounded to 64 bits; see extended_atan.cpp for how it is
// defined.
Extended AtanExtended(const Extended& a);

// The operations as the formulas use them: 80-bit operands loaded from
// doubles, the result stored as a double.
constexpr double StoredSum(double a, double b) {
    return Store(AddExtended(Load(a), Load(b)));
}
constexpr double StoredDifference(double a, double b) {
    return Store(SubtractExtended(Load(a), Load(b)));
}
constexpr double StoredProduct(double a, double b) {
    return Store(MultiplyExtended(Load(a), Load(b)));
}
constexpr double StoredQuotient(double a, double b) {
    return Store(DivideExtended(Load(a), Load(b)));
}
constexpr double StoredSquareRoot(double a) {
    return Store(SquareRootExtended(Load(a)));
}

}  // namespace velmora::extended
