// The exact unit conversions as the program calls them: 64- and 128-bit fast
// paths for everyday magnitudes, which fall back to the general algorithms
// of angle_units_general.cpp wherever their numbers would not fit or a
// rounding is too close to call. Both give the same results; the fast paths
// only avoid big-integer work.
#include "core/angle_units.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "core/angle_unit_steps.h"
#include "integer/powers.h"
#include "integer/uint128.h"

namespace velmora {
namespace angle_units {

using powers::kPowersOfFive;
using uint128::DivideNarrow;
using uint128::MultiplyWide;
using uint128::UInt128;

// ---------------------------------------------------------------------------
// Steps shared with the general algorithms

ShortDecimal ShortestInInterval(const ScaledInterval& interval) {
    std::uint64_t low = interval.low;
    std::uint64_t high = interval.high;
    int removed = 0;
    for (;;) {
        const std::uint64_t next_low = low / 10 + (low % 10 != 0 ? 1 : 0);
        const std::uint64_t next_high = high / 10;
        if (next_low > next_high) {
            break;
        }
        low = next_low;
        high = next_high;
        ++removed;
    }
    // The double at the scale of the digits kept: the digits removed join
    // its fraction (a power of ten from 10 on is even, as FractionOf needs).
    const std::uint64_t unit = kPowersOfTen[removed];
    const Split value = removed == 0
                            ? interval.value
                            : Split{interval.value.whole / unit,
                                    FractionOf(interval.value.whole % unit, unit,
                                               interval.value.fraction == Fraction::kZero)};
    // The nearest integer, or the nearest one in the interval where the
    // interval is lopsided (at a power of two) or a tie's even side lies
    // outside it.
    const std::uint64_t digits = std::clamp(RoundedHalfEven(value), low, high);
    return {digits, removed - interval.places};
}

namespace {

// One chunk of degrees. The angle is filled in place: a copy of its
// chunks would cost more than the conversion.
void SetPacked(PackedAngle& angle, bool negative, std::uint64_t degrees, std::uint64_t minutes,
               std::uint64_t second_units, int places) {
    angle.negative = negative && (degrees | minutes | second_units) != 0;
    angle.degree_chunk_count = 1;
    angle.degree_chunks[0] = degrees;
    angle.minutes = static_cast<std::uint32_t>(minutes);
    angle.second_units = static_cast<std::uint32_t>(second_units);
    angle.places = places;
}

// With the places a constant, the divisions become multiplications.
template <int kPlaces>
void SplitSecondUnits(std::uint64_t units, bool negative, PackedAngle& angle) {
    constexpr std::uint64_t kPerMinute = 60 * kPowersOfTen[kPlaces];
    constexpr std::uint64_t kPerDegree = 60 * kPerMinute;
    const std::uint64_t within_degree = units % kPerDegree;
    SetPacked(angle, negative, units / kPerDegree, within_degree / kPerMinute,
              within_degree % kPerMinute, kPlaces);
}

}  // namespace

void PackedFromSecondUnits(std::uint64_t second_units, int places, bool negative,
                           PackedAngle& angle) {
    switch (places) {
        case 0:
            return SplitSecondUnits<0>(second_units, negative, angle);
        case 1:
            return SplitSecondUnits<1>(second_units, negative, angle);
        case 2:
            return SplitSecondUnits<2>(second_units, negative, angle);
        case 3:
            return SplitSecondUnits<3>(second_units, negative, angle);
        case 4:
            return SplitSecondUnits<4>(second_units, negative, angle);
        case 5:
            return SplitSecondUnits<5>(second_units, negative, angle);
        default:
            return SplitSecondUnits<6>(second_units, negative, angle);
    }
}

namespace {

// ---------------------------------------------------------------------------
// 128-bit steps

// w / 2^shift split at its point, for 0 < shift < 64 and a whole part
// below 2^64.
Split SplitShifted(UInt128 w, int shift) {
    const std::uint64_t whole = (w.high << (64 - shift)) | (w.low >> shift);
    const std::uint64_t rest = w.low & ((std::uint64_t{1} << shift) - 1);
    return {whole, FractionOf(rest, std::uint64_t{1} << shift, true)};
}

// ---------------------------------------------------------------------------
// A double times a constant

// A positive constant c as (hi * 2^64 + lo) * 2^-shift, hi with its top bit
// set: 128 bits of it, cut (not rounded) below, so the constant lies in
// [C, C + 1) * 2^-shift for C = hi * 2^64 + lo; `exact` when it is C itself.
struct ScaleConstant {
    std::uint64_t high;
    std::uint64_t low;
    int shift;
    bool exact;
};

// A number of up to 512 bits, lowest limb first, for working out the
// constants while compiling.
using ConstantWide = std::array<std::uint64_t, 8>;

constexpr void MultiplyConstantBy(ConstantWide& n, std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : n) {
        const UInt128 product = MultiplyWide(limb, factor);
        limb = product.low + carry;
        carry = product.high + (limb < carry ? 1 : 0);
    }
}

// Divides n in place; true when the division left no remainder.
constexpr bool DivideConstantBy(ConstantWide& n, std::uint64_t divisor) {
    std::uint64_t remainder = 0;  // below the divisor at every step
    for (std::size_t i = n.size(); i-- > 0;) {
        n[i] = DivideNarrow({remainder, n[i]}, divisor, remainder);
    }
    return remainder == 0;
}

constexpr int ConstantBitWidth(const ConstantWide& n) {
    for (std::size_t i = n.size(); i-- > 0;) {
        if (n[i] != 0) {
            return 64 * static_cast<int>(i) + std::bit_width(n[i]);
        }
    }
    return 0;
}

// The 64 bits of n from bit `from` up (bits beyond the top read as 0).
constexpr std::uint64_t ConstantBits(const ConstantWide& n, int from) {
    const auto limb = static_cast<std::size_t>(from / 64);
    const int rest = from % 64;
    std::uint64_t bits = limb < n.size() ? n[limb] >> rest : 0;
    if (rest != 0 && limb + 1 < n.size()) {
        bits |= n[limb + 1] << (64 - rest);
    }
    return bits;
}

// c = factor * 10^power_of_ten * 2^power_of_two / divisor. The factor is
// placed at 2^256, far enough up that every quotient below keeps 128 bits
// (c is at least 2^-50 here); the top 128 bits of the quotient are c's.
constexpr int kConstantLift = 256;

constexpr ScaleConstant MakeScaleConstant(std::uint64_t factor, int power_of_ten,
                                          std::uint64_t divisor, int power_of_two) {
    ConstantWide n{};
    n[kConstantLift / 64] = factor;
    bool exact = true;
    for (int i = 0; i < power_of_ten; ++i) {
        MultiplyConstantBy(n, 10);
    }
    // floor(floor(a / b) / c) is floor(a / (b * c)), and it is exact only
    // when both steps are.
    exact = DivideConstantBy(n, divisor) && exact;
    for (int left = -power_of_ten; left > 0; left -= 19) {
        exact = DivideConstantBy(n, kPowersOfTen[std::min(left, 19)]) && exact;
    }
    const int dropped = ConstantBitWidth(n) - 128;
    for (int bit = 0; bit < dropped; bit += 64) {
        const int width = std::min(64, dropped - bit);
        const std::uint64_t mask =
            width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
        exact = exact && (ConstantBits(n, bit) & mask) == 0;
    }
    return {ConstantBits(n, dropped + 64), ConstantBits(n, dropped),
            kConstantLift - dropped - power_of_two, exact};
}

// The product of a significand (below 2^53) and a constant's 128 bits: below
// 2^181, in three limbs, lowest first.
struct Product192 {
    std::uint64_t limbs[3];

    // The 64 bits from bit `from` up, 0 <= from < 192.
    std::uint64_t Bits(int from) const {
        const int limb = from / 64;
        const int rest = from % 64;
        std::uint64_t bits = limbs[limb] >> rest;
        if (rest != 0 && limb < 2) {
            bits |= limbs[limb + 1] << (64 - rest);
        }
        return bits;
    }

    // Whether any of the bits below bit `below` (< 192) is set.
    bool AnyBelow(int below) const {
        const int limb = below / 64;
        for (int i = 0; i < limb; ++i) {
            if (limbs[i] != 0) {
                return true;
            }
        }
        return (limbs[limb] & ((std::uint64_t{1} << (below % 64)) - 1)) != 0;
    }
};

Product192 MultiplyByConstant(std::uint64_t significand, const ScaleConstant& c) {
    const UInt128 low = MultiplyWide(significand, c.low);
    const UInt128 high = MultiplyWide(significand, c.high);
    const std::uint64_t middle = low.high + high.low;
    return {{low.low, middle, high.high + (middle < low.high ? 1 : 0)}};
}

// A product scaled by 2^-shift is split where the shift is at least
// kLeastShift: the significand's share of the constant's error (below
// 2^53 units of 2^-shift) then stays under 2^-65, far below the 64 fraction
// bits read. From kBeyondShift on the value is below 2^(182 - 192), so it
// rounds to zero.
constexpr int kLeastShift = 118;
constexpr int kBeyondShift = 192;

// The fraction bits just below the point, and the rest below them.
Fraction ExactFraction(std::uint64_t top_fraction, bool rest) {
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    if (top_fraction == 0 && !rest) {
        return Fraction::kZero;
    }
    if (top_fraction < kHalf) {
        return Fraction::kBelowHalf;
    }
    return top_fraction > kHalf || rest ? Fraction::kAboveHalf : Fraction::kHalf;
}

// value * c split at its point, for value = v.significand * 2^v.exponent.
// False where the value is beyond the everyday range, or, for a cut
// constant, where the product's share of the cut could move the value
// across a rounding boundary: the true fraction lies strictly between the
// computed one f and f + 2^-65, so only f just below one half, or just
// below one (where the whole part could carry), is in doubt.
bool ScaleByConstant(Decoded v, const ScaleConstant& c, Split& out) {
    const int shift = c.shift - v.exponent;
    if (shift < kLeastShift) {
        return false;
    }
    if (shift >= kBeyondShift) {
        out = {0, Fraction::kBelowHalf};
        return true;
    }
    const Product192 product = MultiplyByConstant(v.significand, c);
    const std::uint64_t whole = product.Bits(shift);  // below 2^63
    const std::uint64_t top_fraction = product.Bits(shift - 64);
    if (c.exact) {
        out = {whole, ExactFraction(top_fraction, product.AnyBelow(shift - 64))};
        return true;
    }
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
    if (top_fraction == kHalf - 1 || top_fraction == kAllOnes) {
        return false;
    }
    out = {whole, top_fraction < kHalf ? Fraction::kBelowHalf : Fraction::kAboveHalf};
    return true;
}

// ---------------------------------------------------------------------------
// Radians and degrees to 13 digits

// value * factor for the three factors a radian or degree input can need.
enum ScaleFactor { kSame, kRadiansToDegrees, kDegreesToRadians, kScaleFactors };

// floor(log2(factor)), to estimate the result's decimal exponent.
constexpr int kFactorBinaryLog[kScaleFactors] = {0, 5, -6};

// The constants c = factor * 10^scale for every scale that brings an
// everyday result to 13 digits before the point: results from 1e-18 to
// 1e25.
constexpr int kLeastScale = -12;
constexpr int kGreatestScale = 30;
constexpr int kScaleCount = kGreatestScale - kLeastScale + 1;

constexpr ScaleConstant FactorTimesPowerOfTen(ScaleFactor factor, int scale) {
    switch (factor) {
        case kRadiansToDegrees:  // 180 / (P * 2^e)
            return MakeScaleConstant(180, scale, kPi.significand, -kPi.exponent);
        case kDegreesToRadians:  // P * 2^e / 180
            return MakeScaleConstant(kPi.significand, scale, 180, kPi.exponent);
        default:
            return MakeScaleConstant(1, scale, 1, 0);
    }
}

constexpr auto kThirteenDigitScales = [] {
    std::array<std::array<ScaleConstant, kScaleCount>, kScaleFactors> table{};
    for (int factor = 0; factor < kScaleFactors; ++factor) {
        for (int i = 0; i < kScaleCount; ++i) {
            table[factor][i] =
                FactorTimesPowerOfTen(static_cast<ScaleFactor>(factor), kLeastScale + i);
        }
    }
    return table;
}();

// Every constant has its top bit set, which the bounds on the product's
// size (and so kLeastShift) rely on.
template <std::size_t N>
constexpr bool AllNormalised(const std::array<ScaleConstant, N>& constants) {
    return std::ranges::all_of(constants, [](const ScaleConstant& c) { return c.high >> 63 == 1; });
}
static_assert(std::ranges::all_of(kThirteenDigitScales,
                                  [](const auto& scales) { return AllNormalised(scales); }));

constexpr std::uint64_t kLeastThirteenDigits = kPowersOfTen[12];
constexpr std::uint64_t kBeyondThirteenDigits = kPowersOfTen[13];

// The scale at which a value has 13 digits before its point, and the value
// rounded there. The estimate can miss by one either way; a floor outside
// [10^12, 10^13) moves it. split_at(scale, split) splits the value times
// 10^scale, or says false where the fast path cannot.
template <typename SplitAt>
bool RoundedAtThirteenDigits(int estimated_scale, SplitAt split_at, ThirteenDigits& out) {
    int scale = estimated_scale;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Split scaled;
        if (!split_at(scale, scaled)) {
            return false;
        }
        if (scaled.whole < kLeastThirteenDigits) {
            ++scale;
        } else if (scaled.whole >= kBeyondThirteenDigits) {
            --scale;
        } else {
            out = RoundedThirteen(scaled, scale);
            return true;
        }
    }
    return false;
}

// The scale estimated from the binary exponent.
bool ThirteenDigitsFast(Decoded v, ScaleFactor factor, ThirteenDigits& out) {
    if (v.significand < kHiddenBit) {
        return false;  // subnormal
    }
    const int binary_log = v.exponent + 52 + kFactorBinaryLog[factor];
    const auto split_at = [&](int scale, Split& scaled) {
        return scale >= kLeastScale && scale <= kGreatestScale &&
               ScaleByConstant(v, kThirteenDigitScales[factor][scale - kLeastScale], scaled);
    };
    return RoundedAtThirteenDigits(12 - (binary_log * 78913 >> 18), split_at, out);
}

// ---------------------------------------------------------------------------
// Radians and degrees to packed angles

// 648000 * 10^places / PI and 3600 * 10^places: the angle in units of
// 10^-places seconds per radian and per degree.
constexpr auto kSecondUnitsPerRadian = [] {
    std::array<ScaleConstant, kMaxPackedPlaces + 1> table{};
    for (int places = 0; places <= kMaxPackedPlaces; ++places) {
        table[places] = MakeScaleConstant(648000, places, kPi.significand, -kPi.exponent);
    }
    return table;
}();

constexpr auto kSecondUnitsPerDegree = [] {
    std::array<ScaleConstant, kMaxPackedPlaces + 1> table{};
    for (int places = 0; places <= kMaxPackedPlaces; ++places) {
        table[places] = MakeScaleConstant(3600, places, 1, 0);
    }
    return table;
}();
static_assert(AllNormalised(kSecondUnitsPerRadian) && AllNormalised(kSecondUnitsPerDegree));
static_assert(kSecondUnitsPerDegree[6].exact && !kSecondUnitsPerRadian[0].exact);

bool PackedFromScaled(Decoded v, const ScaleConstant& units_per_unit, int places, bool negative,
                      PackedAngle& out) {
    Split units;
    if (!ScaleByConstant(v, units_per_unit, units)) {
        return false;
    }
    PackedFromSecondUnits(RoundedHalfEven(units), places, negative, out);
    return true;
}

// ---------------------------------------------------------------------------
// Packed input: the shortest decimal

// 5^0 ... 5^27, all below 2^63.

// The binary exponents of the fast shortest decimal: doubles from 2^-36 to
// 2^53. There PlacesForInterval gives 1 to 27 places, 10^places is
// 5^places * 2^places with 5^places in 63 bits, and the interval's ends in
// quarters of a last place times 5^places stay below 2^118; moved down by
// 2 - exponent - places (1 to 63 bits) they are the scaled ends.
constexpr int kLeastShortestExponent = -88;
constexpr int kGreatestShortestExponent = 0;
static_assert([] {
    for (int exponent = kLeastShortestExponent; exponent <= kGreatestShortestExponent; ++exponent) {
        const int places = PlacesForInterval(exponent);
        const int shift = 2 - exponent - places;
        if (places < 1 || places >= static_cast<int>(kPowersOfFive.size()) || shift < 1 ||
            shift > 63) {
            return false;
        }
    }
    return true;
}());

bool ShortestDecimalFast(Decoded v, ShortDecimal& out) {
    if (v.significand < kHiddenBit || v.exponent < kLeastShortestExponent ||
        v.exponent > kGreatestShortestExponent) {
        return false;
    }
    const int places = PlacesForInterval(v.exponent);
    const std::uint64_t five = kPowersOfFive[places];
    const int shift = 2 - v.exponent - places;
    const RoundingInterval gaps = RoundingIntervalOf(v);
    const std::uint64_t quarters = v.significand << 2;
    const Split below =
        SplitShifted(MultiplyWide(quarters - gaps.quarter_places_below, five), shift);
    const Split above = SplitShifted(MultiplyWide(quarters + 2, five), shift);
    ScaledInterval interval;
    // The ends are integers only when their fraction is zero; they belong
    // to the interval only when it includes its ends.
    interval.low = below.whole + (below.fraction != Fraction::kZero || !gaps.ends_included ? 1 : 0);
    interval.high =
        above.whole - (above.fraction == Fraction::kZero && !gaps.ends_included ? 1 : 0);
    interval.value = SplitShifted(MultiplyWide(quarters, five), shift);
    interval.places = places;
    out = ShortestInInterval(interval);
    return true;
}

// ---------------------------------------------------------------------------
// Packed input to packed output and to degrees

// seconds * 10^-from_places rounded to units of 10^-to_places, ties to even.
std::uint64_t RoundedSeconds(std::uint64_t seconds, int from_places, int to_places) {
    if (to_places >= from_places) {
        return seconds * kPowersOfTen[to_places - from_places];
    }
    const int dropped = from_places - to_places;
    if (dropped >= static_cast<int>(kPowersOfTen.size())) {
        return 0;  // seconds has at most 17 digits: below half of 10^20
    }
    const std::uint64_t unit = kPowersOfTen[dropped];
    return RoundedHalfEven({seconds / unit, FractionOf(seconds % unit, unit, true)});
}

// Minutes of 60 to 99 and seconds of 60 to 99.99... carry into the next
// minute and degree, as they add up: at most 99' + 100" = 6040", so at most
// one degree carries.
void PackedFromDigits(const PackedDigits& digits, int places, bool negative, PackedAngle& angle) {
    const std::uint64_t per_minute = 60 * kPowersOfTen[places];
    const std::uint64_t per_degree = 60 * per_minute;
    std::uint64_t units =
        digits.minutes * per_minute + RoundedSeconds(digits.seconds, digits.seconds_places, places);
    std::uint64_t degrees = digits.degrees;
    if (units >= per_degree) {
        units -= per_degree;
        ++degrees;
    }
    SetPacked(angle, negative, degrees, units / per_minute, units % per_minute, places);
}

// The degrees, minutes and seconds a packed magnitude's shortest decimal
// shows. A decimal with a positive exponent is a whole number below 2^53
// (18e1 for 180).
bool PackedDigitsFast(Decoded v, PackedDigits& out) {
    ShortDecimal decimal;
    if (!ShortestDecimalFast(v, decimal)) {
        return false;
    }
    if (decimal.exponent >= 0) {
        out = {decimal.digits * kPowersOfTen[decimal.exponent], 0, 0, 0};
    } else {
        out = PackedDigitsOf(decimal.digits, -decimal.exponent);
    }
    return true;
}

bool PackedFromPackedFast(Decoded v, int places, bool negative, PackedAngle& out) {
    PackedDigits digits;
    if (!PackedDigitsFast(v, digits)) {
        return false;
    }
    PackedFromDigits(digits, places, negative, out);
    return true;
}

// z / (3600 * 10^places) * 10^scale split at its point: the whole part must
// fit in 64 bits. With t = scale - places, that is z * 10^t / 3600, or
// z / 10^-t / 3600 with the first remainder joining the second's fraction.
bool SplitSecondsQuotient(UInt128 z, int places, int scale, Split& out) {
    const int t = scale - places;
    if (t >= 0) {
        if (z.high != 0 || t >= static_cast<int>(kPowersOfTen.size())) {
            return false;
        }
        const UInt128 n = MultiplyWide(z.low, kPowersOfTen[t]);
        if (n.high != 0) {
            return false;
        }
        out = {n.low / 3600, FractionOf(n.low % 3600, 3600, true)};
        return true;
    }
    if (-t >= static_cast<int>(kPowersOfTen.size()) || z.high >= kPowersOfTen[-t]) {
        return false;
    }
    std::uint64_t first_remainder = 0;
    const std::uint64_t quotient = DivideNarrow(z, kPowersOfTen[-t], first_remainder);
    out = {quotient / 3600, FractionOf(quotient % 3600, 3600, first_remainder == 0)};
    return true;
}

// z / (3600 * 10^places) to 13 digits, the scale estimated from z's bits
// (3600 is about 2^11.8).
bool ThirteenDigitsOfSeconds(UInt128 z, int places, ThirteenDigits& out) {
    const int z_bits = z.high != 0 ? 128 - std::countl_zero(z.high) : std::bit_width(z.low);
    const auto split_at = [&](int scale, Split& scaled) {
        return SplitSecondsQuotient(z, places, scale, scaled);
    };
    return RoundedAtThirteenDigits(12 + places - ((z_bits - 13) * 78913 >> 18), split_at, out);
}

// The packed angle as a number of seconds: z = (3600 D + 60 MM) *
// 10^places + seconds over 3600 * 10^places, for degrees that keep
// 3600 D + 60 MM in 64 bits and seconds places up to 19.
bool DegreesFromPackedFast(Decoded v, ThirteenDigits& out) {
    PackedDigits digits;
    if (!PackedDigitsFast(v, digits)) {
        return false;
    }
    constexpr std::uint64_t kDegreeLimit = (~std::uint64_t{0} - 6000) / 3600;
    if (digits.degrees > kDegreeLimit ||
        digits.seconds_places >= static_cast<int>(kPowersOfTen.size())) {
        return false;
    }
    const std::uint64_t whole_minutes_in_seconds = 3600 * digits.degrees + 60 * digits.minutes;
    const UInt128 scaled =
        MultiplyWide(whole_minutes_in_seconds, kPowersOfTen[digits.seconds_places]);
    const std::uint64_t lo = scaled.low + digits.seconds;
    const UInt128 z{scaled.high + (lo < scaled.low ? 1 : 0), lo};
    return ThirteenDigitsOfSeconds(z, digits.seconds_places, out);
}

// ---------------------------------------------------------------------------
// Dispatch

// Anything but radians is degrees here: a packed input has been read as
// degrees, and a packed output is not written with 13 digits.
ScaleFactor FactorBetween(AngleUnit from, AngleUnit to) {
    const bool from_radians = from == AngleUnit::kRad;
    const bool to_radians = to == AngleUnit::kRad;
    if (from_radians == to_radians) {
        return kSame;
    }
    return to_radians ? kDegreesToRadians : kRadiansToDegrees;
}

}  // namespace
}  // namespace angle_units

using angle_units::Decode;
using angle_units::Decoded;

WrittenMinutesAndSeconds WrittenMinutesAndSecondsOf(double magnitude) {
    const ShortDecimal decimal = ShortestDecimal(magnitude);
    if (decimal.exponent >= 0) {
        return {0, 0};  // a whole number of degrees
    }
    const angle_units::PackedDigits digits =
        angle_units::PackedDigitsOf(decimal.digits, -decimal.exponent);
    // 10^places beyond the table exceeds every seconds part of 17 digits.
    const auto places = static_cast<std::size_t>(digits.seconds_places);
    const auto& powers_of_ten = angle_units::kPowersOfTen;
    return {digits.minutes,
            places < powers_of_ten.size() ? digits.seconds / powers_of_ten[places] : 0};
}

ShortDecimal ShortestDecimal(double magnitude) {
    ShortDecimal decimal{0, 0};
    const std::uint64_t magnitude_bits =
        std::bit_cast<std::uint64_t>(magnitude) & ~angle_units::kSignBit;
    if (angle_units::ShortestDecimalFast(Decode(magnitude_bits), decimal)) {
        return decimal;
    }
    return detail::ShortestDecimalGeneral(magnitude);
}

ThirteenDigits ConvertToThirteenDigits(double value, AngleUnit from, AngleUnit to) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t magnitude_bits = bits & ~angle_units::kSignBit;
    if (magnitude_bits == 0) {
        return {false, 0, 0};
    }
    const Decoded v = Decode(magnitude_bits);
    ThirteenDigits result;
    const bool fast =
        from == AngleUnit::kDms
            ? to != AngleUnit::kRad && angle_units::DegreesFromPackedFast(v, result)
            : angle_units::ThirteenDigitsFast(v, angle_units::FactorBetween(from, to), result);
    if (!fast) {
        return detail::ConvertToThirteenDigitsGeneral(value, from, to);
    }
    result.negative = magnitude_bits != bits;
    return result;
}

PackedAngle ConvertToPacked(double value, AngleUnit from, int places) {
    places = std::clamp(places, 0, kMaxPackedPlaces);
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t magnitude_bits = bits & ~angle_units::kSignBit;
    const bool negative = magnitude_bits != bits;
    const Decoded v = Decode(magnitude_bits);
    // One angle, returned in place (no copy of its chunks on the way).
    PackedAngle result;
    bool fast = true;
    if (magnitude_bits == 0) {
        angle_units::PackedFromSecondUnits(0, places, false, result);
    } else if (from == AngleUnit::kRad) {
        fast = angle_units::PackedFromScaled(v, angle_units::kSecondUnitsPerRadian[places], places,
                                             negative, result);
    } else if (from == AngleUnit::kDeg) {
        fast = angle_units::PackedFromScaled(v, angle_units::kSecondUnitsPerDegree[places], places,
                                             negative, result);
    } else {
        fast = angle_units::PackedFromPackedFast(v, places, negative, result);
    }
    if (!fast) {
        result = detail::ConvertToPackedGeneral(value, from, places);
    }
    return result;
}

}  // namespace velmora
