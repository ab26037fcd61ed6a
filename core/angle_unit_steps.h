// The steps that the fast paths (angle_units.cpp) and the general algorithms
// (angle_units_general.cpp) of the exact unit conversions share: decoding a
// double, rounding a value split at its point, choosing the shortest decimal
// in an interval of integers, and splitting whole seconds into degrees,
// minutes and seconds. All on integers.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/angle_units.h"
#include "core/survey_math.h"
#include "integer/powers.h"

namespace velmora::angle_units {

using powers::kPowersOfTen;

// A positive finite double as significand * 2^exponent. Subnormals have
// significands below 2^52 and the exponent -1074 of the smallest normals.
struct Decoded {
    std::uint64_t significand;
    int exponent;
};

constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 52;
constexpr std::uint64_t kFractionBits = kHiddenBit - 1;
constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

constexpr Decoded Decode(std::uint64_t magnitude_bits) {
    const int biased = static_cast<int>(magnitude_bits >> 52);
    if (biased == 0) {
        return {magnitude_bits, -1074};
    }
    return {(magnitude_bits & kFractionBits) | kHiddenBit, biased - 1075};
}

// The formulas' PI: 7074237751826244 * 2^-51.
inline constexpr Decoded kPi = Decode(std::bit_cast<std::uint64_t>(SurveyMath::kPi));

// Where the fraction of a nonnegative value lies, once its whole part is
// cut off: all the rounding to nearest needs.
enum class Fraction { kZero, kBelowHalf, kHalf, kAboveHalf };

struct Split {
    std::uint64_t whole;
    Fraction fraction;
};

// The fraction of a value whose fraction is (remainder + rest) / divisor, for
// 0 <= remainder < divisor, an even divisor and a rest in [0, 1) that is
// zero only when `rest_is_zero`: the divisor's half is a whole number, so a
// remainder below it stays below even with the rest added.
constexpr Fraction FractionOf(std::uint64_t remainder, std::uint64_t divisor, bool rest_is_zero) {
    const std::uint64_t half = divisor / 2;
    if (remainder == 0 && rest_is_zero) {
        return Fraction::kZero;
    }
    if (remainder < half) {
        return Fraction::kBelowHalf;
    }
    if (remainder > half || !rest_is_zero) {
        return Fraction::kAboveHalf;
    }
    return Fraction::kHalf;
}

// Rounded to nearest, ties to even.
constexpr bool RoundsUp(Split value) {
    return value.fraction == Fraction::kAboveHalf ||
           (value.fraction == Fraction::kHalf && (value.whole & 1) != 0);
}

constexpr std::uint64_t RoundedHalfEven(Split value) {
    return value.whole + (RoundsUp(value) ? 1 : 0);
}

// The 13 digits of a value whose floor at 10^scale has 13 digits, rounded
// there; 9999999999999.5 and up carry into the next power of ten.
constexpr ThirteenDigits RoundedThirteen(Split scaled, int scale) {
    std::uint64_t digits = RoundedHalfEven(scaled);
    int decimal_exponent = 13 - scale;
    if (digits == kPowersOfTen[13]) {
        digits = kPowersOfTen[12];
        ++decimal_exponent;
    }
    return {false, digits, decimal_exponent};
}

// The rounding interval of a double, the numbers that read back as it, at a
// scale of 10^places: the smallest and largest integers in it, and the
// double itself at that scale, split. The interval must hold an integer.
struct ScaledInterval {
    std::uint64_t low;
    std::uint64_t high;
    Split value;
    int places;
};

// Half the gaps to the neighbouring doubles, in units of a quarter of the
// last place: 2 above, and 2 below except at a power of two, where the
// double below lies half as far (the smallest normal excepted, whose
// neighbour below is the largest subnormal, one full place away). A decimal
// exactly halfway reads as the neighbour with the even significand, so the
// interval includes its ends when the double's significand is even.
struct RoundingInterval {
    std::uint64_t quarter_places_below;
    bool ends_included;
};

constexpr RoundingInterval RoundingIntervalOf(Decoded d) {
    const bool narrower_below = d.significand == kHiddenBit && d.exponent > -1074;
    return {narrower_below ? 1u : 2u, (d.significand & 1) == 0};
}

// The first 10^places with 10^places * 2^exponent >= 2, so that the scaled
// interval (at least 3/4 of a last place wide) is over 1.5 wide and holds an
// integer, and the scaled double stays below 2^61. 78913 / 2^18 lies just
// below log10(2); a negative product shifts towards minus infinity.
constexpr int PlacesForInterval(int exponent) {
    return ((1 - exponent) * 78913 >> 18) + 1;
}

// The decimal with the fewest significant digits in the interval, and of
// those the nearest to the double (ties to the even one). Removing a digit
// from both ends keeps the interval's integers that are multiples of ten;
// the last removal that leaves any gives the fewest digits.
ShortDecimal ShortestInInterval(const ScaledInterval& interval);

// Whole degrees, minutes and seconds of `second_units` (units of 10^-places
// seconds) below 2^64, filled into `angle`.
void PackedFromSecondUnits(std::uint64_t second_units, int places, bool negative,
                           PackedAngle& angle);

// How a packed reading's seconds part is scaled: the angle is
// D + MM / 60 + seconds / (3600 * 10^seconds_places).
struct PackedDigits {
    std::uint64_t degrees;
    std::uint32_t minutes;  // 0 to 99
    std::uint64_t seconds;
    int seconds_places;
};

// D, MM and the seconds of a shortest decimal, digits * 10^-places with
// digits below 10^17 and places >= 0 (the caller takes a whole number with
// a positive exponent apart). Decimals beyond the fourth become the
// seconds' places; fewer than four are padded with zeros.
constexpr PackedDigits PackedDigitsOf(std::uint64_t digits, int places) {
    if (places <= 0) {
        return {digits, 0, 0, 0};
    }
    // 10^places beyond the table exceeds every 17-digit number.
    const bool all_decimals = places >= static_cast<int>(kPowersOfTen.size());
    const std::uint64_t degrees = all_decimals ? 0 : digits / kPowersOfTen[places];
    std::uint64_t decimals = all_decimals ? digits : digits % kPowersOfTen[places];
    if (places <= 4) {
        decimals *= kPowersOfTen[4 - places];
        return {degrees, static_cast<std::uint32_t>(decimals / 100), decimals % 100, 0};
    }
    const int seconds_digits = places - 2;
    if (seconds_digits >= static_cast<int>(kPowersOfTen.size())) {
        return {degrees, 0, decimals, places - 4};
    }
    const std::uint64_t minute_unit = kPowersOfTen[seconds_digits];
    return {degrees, static_cast<std::uint32_t>(decimals / minute_unit), decimals % minute_unit,
            places - 4};
}

}  // namespace velmora::angle_units
