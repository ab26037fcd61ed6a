// The survey formulas besides DmsToRad: azimuth, distance, the unit
// conversions, normalisation and the included angle, each step rounded as
// the 80-bit arithmetic rounds it (core/extended_steps.h); and the arc
// tangent that only the azimuth needs.
//
// The arc tangent of the 80-bit arithmetic, on integers. The unit's own
// instruction is not correctly rounded and differs between CPUs, so this
// defines the step instead: the arc tangent computed in 124-bit fixed point
// to within about 2^-116 (relative error below 2^-80 for every result that is
// not simply the operand), then rounded to 64 bits like every other step.
// It equals the correctly rounded result except where that lies within
// 2^-80 of a rounding boundary, and it is the same everywhere.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/extended_steps.h"
#include "core/survey_math.h"

namespace velmora::extended {
namespace {

constexpr int kFractionBits = 124;

// Two's complement 128-bit arithmetic for the fixed-point values: sums and
// differences wrap modulo 2^128 (uint128), the sign is the top bit.
using uint128::Add;
using uint128::Subtract;
constexpr bool IsNegative(UInt128 a) {
    return (a.high & kTopBit) != 0;
}
constexpr UInt128 ShiftRightArithmetic(UInt128 a, int shift) {
    if (shift == 0) {
        return a;
    }
    const std::uint64_t fill = IsNegative(a) ? ~std::uint64_t{0} : 0;
    if (shift >= 64) {
        return {fill, shift == 64 ? a.high : (a.high >> (shift - 64)) | (fill << (128 - shift))};
    }
    return {(a.high >> shift) | (fill << (64 - shift)),
            (a.low >> shift) | (a.high << (64 - shift))};
}

// atan(2^-i) * 2^124 rounded to nearest, for i = 0..41 (computed with exact
// integer series: Machin's formula for atan(1), the power series for the
// others). From i = 42 on, atan(2^-i) is 2^-i to within 2^-126.
constexpr std::array<UInt128, 42> kAtanOfPowersOfTwo = {{
    {0x0c90fdaa22168c23, 0x4c4c6628b80dc1cd},  // atan(2^-0)
    {0x076b19c1586ed3da, 0x2b7f222f65e1d468},  // atan(2^-1)
    {0x03eb6ebf25901bac, 0x55b71e7bd7de8860},  // atan(2^-2)
    {0x01fd5ba9aac2f6dc, 0x65912f313e7d111e},  // atan(2^-3)
    {0x00ffaaddb967ef4e, 0x36cb2792dc0e2e0d},  // atan(2^-4)
    {0x007ff556eea5d892, 0xa13bcebbb6ed4631},  // atan(2^-5)
    {0x003ffeaab776e535, 0x6ef9e31590057dd8},  // atan(2^-6)
    {0x001fffd555bbba97, 0x2d00c46a3f77cc16},  // atan(2^-7)
    {0x000ffffaaaaddddb, 0x94bb12afb6b6d4f8},  // atan(2^-8)
    {0x0007ffff55556eee, 0xea5ca6adeab02252},  // atan(2^-9)
    {0x0003ffffeaaaab77, 0x776e52e5a019fbcf},  // atan(2^-10)
    {0x0001fffffd55555b, 0xbbbba97297625625},  // atan(2^-11)
    {0x0000ffffffaaaaaa, 0xddddddb94b94d5bd},  // atan(2^-12)
    {0x00007ffffff55555, 0x56eeeeeea5ca5cb4},  // atan(2^-13)
    {0x00003ffffffeaaaa, 0xaab7777776e52e53},  // atan(2^-14)
    {0x00001fffffffd555, 0x5555bbbbbbba9729},  // atan(2^-15)
    {0x00000ffffffffaaa, 0xaaaaaddddddddb95},  // atan(2^-16)
    {0x000007ffffffff55, 0x5555556eeeeeeeea},  // atan(2^-17)
    {0x000003ffffffffea, 0xaaaaaaab77777777},  // atan(2^-18)
    {0x000001fffffffffd, 0x555555555bbbbbbc},  // atan(2^-19)
    {0x000000ffffffffff, 0xaaaaaaaaaaddddde},  // atan(2^-20)
    {0x0000007fffffffff, 0xf55555555556eeef},  // atan(2^-21)
    {0x0000003fffffffff, 0xfeaaaaaaaaaab777},  // atan(2^-22)
    {0x0000001fffffffff, 0xffd55555555555bc},  // atan(2^-23)
    {0x0000000fffffffff, 0xfffaaaaaaaaaaaae},  // atan(2^-24)
    {0x00000007ffffffff, 0xffff555555555555},  // atan(2^-25)
    {0x00000003ffffffff, 0xffffeaaaaaaaaaab},  // atan(2^-26)
    {0x00000001ffffffff, 0xfffffd5555555555},  // atan(2^-27)
    {0x00000000ffffffff, 0xffffffaaaaaaaaab},  // atan(2^-28)
    {0x000000007fffffff, 0xfffffff555555555},  // atan(2^-29)
    {0x000000003fffffff, 0xfffffffeaaaaaaab},  // atan(2^-30)
    {0x000000001fffffff, 0xffffffffd5555555},  // atan(2^-31)
    {0x000000000fffffff, 0xfffffffffaaaaaab},  // atan(2^-32)
    {0x0000000007ffffff, 0xffffffffff555555},  // atan(2^-33)
    {0x0000000003ffffff, 0xffffffffffeaaaab},  // atan(2^-34)
    {0x0000000001ffffff, 0xfffffffffffd5555},  // atan(2^-35)
    {0x0000000000ffffff, 0xffffffffffffaaab},  // atan(2^-36)
    {0x00000000007fffff, 0xfffffffffffff555},  // atan(2^-37)
    {0x00000000003fffff, 0xfffffffffffffeab},  // atan(2^-38)
    {0x00000000001fffff, 0xffffffffffffffd5},  // atan(2^-39)
    {0x00000000000fffff, 0xfffffffffffffffb},  // atan(2^-40)
    {0x000000000007ffff, 0xffffffffffffffff},  // atan(2^-41)
}};

constexpr int kIterations = kFractionBits;

UInt128 AtanOfPowerOfTwo(int i) {
    if (i < static_cast<int>(kAtanOfPowersOfTwo.size())) {
        return kAtanOfPowersOfTwo[i];
    }
    return ShiftRightArithmetic({std::uint64_t{1} << (kFractionBits - 64), 0}, i);
}

// The angle of the vector (x, y), x >= 0, y >= 0, both below 2 in 124-bit
// fixed point, by rotating it onto the x axis through angles atan(2^-i):
// each step halves the remaining angle. The gain the rotations add to the
// vector's length cancels in the angle.
UInt128 VectorAngle(UInt128 x, UInt128 y) {
    UInt128 angle{0, 0};
    for (int i = 0; i < kIterations; ++i) {
        const UInt128 x_step = ShiftRightArithmetic(x, i);
        const UInt128 y_step = ShiftRightArithmetic(y, i);
        if (IsNegative(y)) {
            x = Subtract(x, y_step);
            y = Add(y, x_step);
            angle = Subtract(angle, AtanOfPowerOfTwo(i));
        } else {
            x = Add(x, y_step);
            y = Subtract(y, x_step);
            angle = Add(angle, AtanOfPowerOfTwo(i));
        }
    }
    return angle;
}

// significand * 2^exponent in 124-bit fixed point; bits below 2^-124 are cut
// (only the tiny side of a very steep or very flat vector loses any).
UInt128 FixedPoint(std::uint64_t significand, int exponent) {
    const int shift = exponent + kFractionBits;  // where bit 0 of the significand lands
    if (shift >= 0) {                            // at most 61: every operand is below 2
        return {shift == 0 ? 0 : significand >> (64 - shift), significand << shift};
    }
    return shift > -64 ? UInt128{0, significand >> -shift} : UInt128{0, 0};
}

}  // namespace

Extended AtanExtended(const Extended& a) {
    switch (a.kind) {
        case Extended::Kind::kNaN:
        case Extended::Kind::kZero:
            return a;
        case Extended::Kind::kInfinity:
            return RoundToExtended(a.negative, VectorAngle({0, 0}, FixedPoint(kTopBit, -63)),
                                   -kFractionBits);
        case Extended::Kind::kFinite:
            break;
    }
    // Below 2^-33, atan(q) = q - q^3/3 + ... lies within q^3/3 < 2^-66 q of q:
    // less than half a 64-bit unit, so the rounded arc tangent is q itself.
    const int leading = a.exponent + 63;
    if (leading < -33) {
        return a;
    }
    // atan(q) is the angle of (1, q); scale the vector so that its longer side
    // lies in [1, 2).
    const UInt128 x = leading >= 0 ? FixedPoint(kTopBit, -63 - leading) : FixedPoint(kTopBit, -63);
    const UInt128 y =
        leading >= 0 ? FixedPoint(a.significand, -63) : FixedPoint(a.significand, a.exponent);
    return RoundToExtended(a.negative, VectorAngle(x, y), -kFractionBits);
}

}  // namespace velmora::extended

namespace velmora {

using extended::Load;
using extended::Store;
using extended::StoredDifference;
using extended::StoredProduct;
using extended::StoredQuotient;
using extended::StoredSum;

double SurveyMath::Azimuth(double dx, double dy) const {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    if (std::isnan(dx) || std::isnan(dy)) {
        return kNaN;
    }
    const bool dy_positive = dy > kEps;
    const bool dy_negative = dy < -kEps;
    if (!(std::fabs(dx) > kEps)) {
        // Along the Y axis; coincident points have no direction at all.
        if (dy_positive) {
            return kPi / 2;  // halving is exact
        }
        return dy_negative ? StoredSum(kPi, kPi / 2) : kNaN;
    }
    const bool dx_positive = dx > kEps;
    if (!dy_positive && !dy_negative) {
        // Along the X axis: the limits of the quadrant formulas on either side.
        return dx_positive ? 0.0 : kPi;
    }
    const double r = Store(extended::AtanExtended(Load(StoredQuotient(dy, dx))));
    if (dy_positive) {
        return dx_positive ? r : StoredDifference(kPi, std::fabs(r));
    }
    return dx_positive ? StoredDifference(kTwoPi, std::fabs(r)) : StoredSum(r, kPi);
}

double SurveyMath::Distance(double dx, double dy) const {
    const double squares = StoredSum(StoredProduct(dx, dx), StoredProduct(dy, dy));
    return extended::StoredSquareRoot(squares);
}

double SurveyMath::RadToDeg(double angle) const {
    return StoredQuotient(StoredProduct(angle, kDegHalfTurn), kPi);
}

double SurveyMath::DegToRad(double angle) const {
    return StoredQuotient(StoredProduct(angle, kPi), kDegHalfTurn);
}

double SurveyMath::NormalizeAngle(double angle) const {
    if (angle < -kEps) {
        return StoredSum(angle, kTwoPi);
    }
    const double less_one_turn = StoredDifference(angle, kTwoPi);
    // A NaN comes back through the difference, quieted like every NaN the
    // steps give; handed back as it came, a signalling NaN would be quieted
    // on 32-bit x86 alone, where a returned double passes the x87 unit.
    const bool is_nan = less_one_turn != less_one_turn;
    return less_one_turn > kEps || is_nan ? less_one_turn : angle;
}

double SurveyMath::IncludedAngle(double a, double b) const {
    const double d = std::fabs(StoredDifference(a, b));
    return StoredDifference(d, kPi) > kEps ? StoredDifference(kTwoPi, d) : d;
}

}  // namespace velmora
