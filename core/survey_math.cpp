// The packed angle conversion DmsToRad (the other survey formulas are in
// survey_formulas.cpp). The digits a surveyor sees depend on exactly how each
// step is rounded, so every step below says where its value is stored as a
// double (or as a float) and at which precision it is computed.

// The double steps are exact only while no product is fused with the
// addition after it into one multiply-add, which rounds once where the steps
// round twice. The build turns that contraction off for the whole project;
// these pragmas keep it off in this file under other flags too (a
// distribution's, another build system's), and DmsToRad checks once at
// start-up that the double steps agree with the integer ones.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

#include "core/survey_math.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "core/extended_steps.h"
#include "core/nearest_steps.h"

namespace velmora {
namespace {

using extended::Extended;
using extended::Load;
using extended::Store;
using extended::StoreAsFloat;
using extended::StoredDifference;
using extended::StoredProduct;
using extended::StoredQuotient;

// The formulas were first run on an x87 unit set to 64-bit mantissas: each
// operation was computed in the 80-bit format and rounded to a double only
// where it was stored. extended_steps.h carries out those steps exactly on
// integers, so the rare double-rounding cases come out as they always did,
// on every machine. No step below leaves a rounding to the floating-point
// unit: a value is either computed on the bits or exact (and an exact result
// is the same at any precision and in any rounding mode).

// The minutes and seconds terms were kept in single-precision variables; that
// rounding is visible in the 13 digits shown (123.456789 gives ...089302, not
// ...089289), so it stays: the quotient is stored as a double, then as a float.
constexpr double StoredQuotientAsFloat(double a, double b) {
    return StoreAsFloat(StoredQuotient(a, b));
}

// A fraction above this counts as rounding noise just below the next whole
// number: (12.59 - 12) * 100 is 58.999999999999986 and means 59 minutes.
constexpr double kWholeNumberThreshold = 0.999999999999;
static_assert(std::bit_cast<std::uint64_t>(kWholeNumberThreshold) == 0x3FEFFFFFFFFFDCD1);

// 2^63: the first magnitude a 64-bit signed integer cannot hold.
constexpr double kInt64Limit = 9223372036854775808.0;

// The three parts are added in one extended-precision expression and rounded
// to a double once, not after each addition: (D + m) + s, each addition at 64
// bits. (D + m is always exact there: D is a 32-bit integer and m a float of
// at least 1/60, so their bits span at most 2^31 to 2^-29.)
constexpr double StoredSumOfParts(double degrees, double minutes_term, double seconds_term) {
    const Extended d_plus_m = extended::AddExtended(Load(degrees), Load(minutes_term));
    return Store(extended::AddExtended(d_plus_m, Load(seconds_term)));
}

// IntPart before its wrap to 32 bits, for |x| < 2^63, on floating-point
// steps: the double steps' version (IntPart itself reads the bits, see
// WholePartOfBits). The integer conversion truncates exactly and costs far
// less than calls of trunc and floor; the fraction x - whole is exact (where
// doubles round at 53 bits) and has the sign of x. A positive fraction
// above the threshold is noise just below the next whole number; a negative
// one means x was cut upwards, and both a fraction in (-1, -threshold)
// (noise just below the next whole number down) and any other negative one
// (floor, not truncation) take one off. Every double from 2^52 on is a whole
// number, so the adjustment never leaves the 64-bit range. No branch: the
// adjustments are rare and follow the input's digits.
std::int64_t WholePart(double x) {
    const auto whole = static_cast<std::int64_t>(x);
    const double fraction = x - static_cast<double>(whole);
    return whole + (fraction > kWholeNumberThreshold ? 1 : 0) - (fraction < 0 ? 1 : 0);
}

// The everyday path and the test of the digits as written work on positive
// normal doubles as 53-bit integer significands:
// value = significand * 2^exponent, significand in [2^52, 2^53).
struct Significand {
    std::uint64_t bits;
    int exponent;
};

constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 52;

constexpr Significand Decode(std::uint64_t magnitude_bits) {
    return {(magnitude_bits & extended::kDoubleFraction) | kHiddenBit,
            static_cast<int>(magnitude_bits >> 52) - 1075};
}

// The hidden bit carries into the exponent field, which is why the field is
// one less than the biased exponent here.
constexpr std::uint64_t Encode(Significand s) {
    return (static_cast<std::uint64_t>(s.exponent + 1074) << 52) + s.bits;
}

// The threshold as a 53-bit integer: kWholeNumberThreshold = T * 2^-53.
constexpr std::uint64_t kThresholdSignificand =
    Decode(std::bit_cast<std::uint64_t>(kWholeNumberThreshold)).bits;

// IntPart before its wrap to 32 bits, for |x| < 2^63, read off the bits: no
// floating-point operation takes part, so neither an x87 unit set to 24-bit
// precision (which would round x - whole) nor the flushing of subnormals to
// zero (which would make a negative subnormal's fraction vanish) changes it.
constexpr std::int64_t WholePartOfBits(std::uint64_t bits) {
    const bool negative = (bits & extended::kDoubleSign) != 0;
    const std::uint64_t magnitude = bits & ~extended::kDoubleSign;
    constexpr std::uint64_t kOneBits = std::uint64_t{1023} << 52;
    if (magnitude < kOneBits) {  // below 1, zero and subnormals included
        if (negative) {
            return magnitude != 0 ? -1 : 0;
        }
        // Positive doubles order as their bits do.
        return magnitude > std::bit_cast<std::uint64_t>(kWholeNumberThreshold) ? 1 : 0;
    }
    const Significand s = Decode(magnitude);
    if (s.exponent >= 0) {  // from 2^52 on every double is a whole number
        const auto whole = static_cast<std::int64_t>(s.bits << s.exponent);
        return negative ? -whole : whole;
    }
    const int shift = -s.exponent;  // 1 to 52 fraction bits
    const auto whole = static_cast<std::int64_t>(s.bits >> shift);
    const std::uint64_t fraction = s.bits & ((std::uint64_t{1} << shift) - 1);
    if (negative) {
        return -whole - (fraction != 0 ? 1 : 0);  // floor, not truncation
    }
    // fraction * 2^-shift > T * 2^-53 exactly when fraction * 2^(53 - shift) > T.
    return whole + ((fraction << (53 - shift)) > kThresholdSignificand ? 1 : 0);
}

// n * 2^exponent for |n| < 2^54 whose value is zero or a normal double (the
// caller knows it is exact), built on the bits.
constexpr double ScaledToDouble(std::int64_t n, int exponent) {
    if (n == 0) {
        return 0.0;
    }
    const std::uint64_t sign = n < 0 ? extended::kDoubleSign : 0;
    auto magnitude = static_cast<std::uint64_t>(n < 0 ? -n : n);
    const int up = std::countl_zero(magnitude) - 11;  // moves the top bit to bit 52
    magnitude = up >= 0 ? magnitude << up : magnitude >> -up;
    return std::bit_cast<double>(sign | Encode({magnitude, exponent - up}));
}

// x - whole on the bits, for a positive normal x and a whole number within
// one of it (or zero): the difference is a multiple of x's last place of
// magnitude below 1 (x - 1 for x just below 1 too), so it is exact, and it
// stays exact whatever precision the floating-point unit is set to. A whole
// number of 1 or more puts x above 1/2, so its last place is at least 2^-53.
constexpr double ExactDifference(double x, std::int64_t whole) {
    if (whole == 0) {
        return x;
    }
    const Significand s = Decode(std::bit_cast<std::uint64_t>(x));
    if (s.exponent >= 0) {
        return ScaledToDouble(static_cast<std::int64_t>(s.bits << s.exponent) - whole, 0);
    }
    // whole * 2^-exponent lies within 2^-exponent of the significand: below
    // 2^54.
    return ScaledToDouble(static_cast<std::int64_t>(s.bits) - (whole << -s.exponent), s.exponent);
}
static_assert(ExactDifference(260.46, 260) == 260.46 - 260);
static_assert(ExactDifference(0.9999999999995, 1) == 0.9999999999995 - 1);
static_assert(ExactDifference(26045.999999999996, 26046) == 26045.999999999996 - 26046);

// Minutes and hundredths as written. IntPart forgives noise up to 1e-12 below
// a whole number, but from about 128 degrees on, the noise that x * 100 and
// (x - D) * 100 pick up is larger: 260.46 * 100 is 26045.999999999996 and
// (260.46 - 260) * 100 is 45.999999999997954, which IntPart would read as
// 260 deg 45' 99.99". Where IntPart gives one less than the whole number that
// the shortest decimal of x shows (46 minutes, 26046 hundredths), the shown
// number is taken; every other reading is IntPart's, bit for bit.
//
// The shortest decimal of x shows k hundredths, one more than IntPart read,
// exactly when k / 100 reads back as x (its nearest double is x): the product
// lies below k, so x does too, and an interval of doubles that holds k / 100
// holds no other decimal of two places or fewer, which lie 0.01 apart.

// From 2^31 hundredths on IntPart wraps x * 100, and such angles keep the
// steps as they always were.
constexpr double kWrittenLimit = 21474836.48;

// Below kWrittenLimit, x lies within half an ulp (2^-29) of a k / 100 that
// reads back as x, so its products lie within 100 * 2^-29 plus their own
// rounding (2^-23 below 2^31) of k: far closer than 2^-16. A fraction below
// this never belongs to a misread whole number, which keeps the exact test
// off the everyday path.
constexpr double kJustBelowWhole = 1 - 0x1p-16;

// The bits of the double nearest k / 100 (ties to even), for 1 <= k < 2^32, on
// integers: k moved to the top of a word and divided by 25 leaves a quotient
// of 59 or 60 bits, rounded once to 53 with the remainder as a sticky bit;
// k / 100 is that quotient times 2^-(lead + 2).
constexpr std::uint64_t NearestHundredthsBits(std::uint64_t k) {
    const int lead = std::countl_zero(k);
    const std::uint64_t top = k << lead;
    const std::uint64_t quotient = top / 25;
    const bool inexact = top % 25 != 0;
    const int drop = 64 - std::countl_zero(quotient) - 53;
    std::uint64_t kept = quotient >> drop;
    const std::uint64_t dropped = quotient & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    if (dropped > half || (dropped == half && (inexact || (kept & 1) != 0))) {
        ++kept;  // reaching 2^53 carries into the exponent field by itself
    }
    return Encode({kept, drop - lead - 2});
}
static_assert(NearestHundredthsBits(26046) == std::bit_cast<std::uint64_t>(260.46));
static_assert(NearestHundredthsBits(1) == std::bit_cast<std::uint64_t>(0.01));
static_assert(NearestHundredthsBits(4294967295) == std::bit_cast<std::uint64_t>(42949672.95));

// Whether x, whose product with 100 (or that of its minutes) lies just
// below the whole number `hundredths_up` in hundredths of a degree, is the
// double of that number written: then the shortest decimal of x shows it.
inline bool ShowsHundredths(double x, std::int64_t hundredths_up) {
    return x < kWrittenLimit && hundredths_up > 0 &&
           NearestHundredthsBits(static_cast<std::uint64_t>(hundredths_up)) ==
               std::bit_cast<std::uint64_t>(x);
}

// The whole number `read` that IntPart gave for `product` (x * 100, or
// (x - D) * 100), or the next one up, `hundredths_up` / 100 in degrees, where
// that is what x shows. product - read is exact wherever it can pass the
// bound (the product lies within one of a whole number not below 1); where a
// negative product was floored to -1, the difference is inexact, but then
// hundredths_up is the whole degrees, which never read back as a fraction.
inline std::int64_t ReadAsWritten(double x, double product, std::int64_t read,
                                  std::int64_t hundredths_up) {
    if (product - static_cast<double>(read) > kJustBelowWhole && ShowsHundredths(x, hundredths_up))
        [[unlikely]] {
        return read + 1;
    }
    return read;
}

// Then (sum * PI) / 180, each stored.
double SumToRadReference(double degrees, double minutes_term, double seconds_term) {
    const double sum = StoredSumOfParts(degrees, minutes_term, seconds_term);
    return StoredQuotient(StoredProduct(sum, SurveyMath::kPi), SurveyMath::kDegHalfTurn);
}

// Positive (or +0, +infinity, NaN) packed angle to radians, every step as it
// has always been computed (ReadPackedMagnitude), with the minutes and
// hundredths as written. It serves every angle outside the everyday range
// and is the reference the everyday path is checked against.
double PackedMagnitudeToRadReference(double x) {
    const PackedReading reading = ReadPackedMagnitude(x);
    const double minutes_term = StoredQuotientAsFloat(reading.minutes, SurveyMath::kSixty);
    const double seconds_term =
        StoredQuotientAsFloat(reading.seconds, SurveyMath::kSecondsPerDegree);
    return SumToRadReference(reading.degrees, minutes_term, seconds_term);
}

// Below 2^24 degrees, x * 100 stays far below 2^31, so no whole part wraps and
// the shortcuts of the everyday path hold.
constexpr double kEverydayLimit = 16777216.0;

// Whole minutes lie in [-1, 100] for angles below the everyday limit
// (x - degrees is in (-1e-12, 1)); the table spans [-100, 100] to be safe.
constexpr int kMinutesTableLimit = 100;

// The float minutes terms m / 60, computed by the extended steps at compile
// time, so that the everyday path looks them up instead of dividing.
constexpr auto kMinutesTerms = [] {
    std::array<double, 2 * kMinutesTableLimit + 1> terms{};
    for (int m = -kMinutesTableLimit; m <= kMinutesTableLimit; ++m) {
        terms[m + kMinutesTableLimit] = StoredQuotientAsFloat(m, SurveyMath::kSixty);
    }
    return terms;
}();
static_assert(kMinutesTerms[kMinutesTableLimit + 59] == 0.98333334922790527);

// The x87 store of an exact 80-bit result: n * 2^exponent (n nonzero, bit 0
// possibly a sticky bit far below the rounding positions) rounded to nearest
// even at 64 bits, then again at 53. Only for results in the normal range,
// which the everyday path guarantees.
constexpr Significand RoundTwice(uint128::UInt128 n, int exponent) {
    if (n.high == 0) {
        n = {n.low, 0};
        exponent -= 64;
    }
    const int shift = std::countl_zero(n.high);
    std::uint64_t top = shift == 0 ? n.high : (n.high << shift) | (n.low >> (64 - shift));
    const std::uint64_t rest = n.low << shift;
    exponent += 64 - shift;
    if (rest > extended::kTopBit || (rest == extended::kTopBit && (top & 1) != 0)) {
        ++top;
        if (top == 0) {  // 2^64: one binade up
            top = extended::kTopBit;
            ++exponent;
        }
    }
    // From 64 bits to 53: the 11 bits dropped hold the whole remainder, since
    // the 64-bit value is exact.
    constexpr std::uint64_t kDropped = 0x7FF;
    constexpr std::uint64_t kHalf = 0x400;
    std::uint64_t bits = top >> 11;
    const std::uint64_t dropped = top & kDropped;
    if (dropped > kHalf || (dropped == kHalf && (bits & 1) != 0)) {
        ++bits;
    }
    exponent += 11;
    if (bits == (kHiddenBit << 1)) {
        bits = kHiddenBit;
        ++exponent;
    }
    return {bits, exponent};
}

// floor(s * 2^43 / odd) as a 128-bit quotient with a sticky bit, for a
// 53-bit significand and an odd divisor below 2^8: s * 2^11 fits in 64 bits
// and the remainder below 2^8 leaves room for 32 more quotient bits, 88 in all.
constexpr int kQuotientShift = 43;
template <std::uint64_t kOdd>
constexpr uint128::UInt128 QuotientBySmallOdd(std::uint64_t significand) {
    static_assert(kOdd % 2 == 1 && kOdd < 256);
    const std::uint64_t dividend = significand << 11;
    const std::uint64_t q_hi = dividend / kOdd;
    const std::uint64_t r_hi = dividend % kOdd;
    const std::uint64_t q_lo = (r_hi << 32) / kOdd;
    const bool inexact = (r_hi << 32) % kOdd != 0;
    return {q_hi >> 32, (q_hi << 32) | q_lo | (inexact ? 1u : 0u)};
}

// x * 100 rounded once to nearest even, for +-0 and normal x whose product
// stays normal: the 53-bit significand times 25 is exact in 58 bits.
double HundredTimesNormal(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t sign = bits & extended::kDoubleSign;
    if ((bits ^ sign) == 0) {
        return x;
    }
    const Significand s = Decode(bits ^ sign);
    const std::uint64_t product = s.bits * 25;  // in [2^56, 2^58)
    const int drop = product >= (std::uint64_t{1} << 57) ? 5 : 4;
    std::uint64_t kept = product >> drop;
    const std::uint64_t dropped = product & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    if (dropped > half || (dropped == half && (kept & 1) != 0)) {
        ++kept;  // reaching 2^53 carries into the exponent field by itself
    }
    return std::bit_cast<double>(sign | Encode({kept, s.exponent + 2 + drop}));
}

// The minutes terms as integers in units of 2^-29, the lowest bit any of the
// float terms (at least 1/60 in magnitude) can have.
constexpr int kTermFractionBits = 29;
constexpr auto kMinutesTermUnits = [] {
    std::array<std::int64_t, kMinutesTerms.size()> units{};
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<std::int64_t>(kMinutesTerms[i] * (1 << kTermFractionBits));
    }
    return units;
}();

// D + m + s is added exactly in 128-bit fixed point with this many fraction
// bits. The everyday path's seconds terms are 0 or at least 2^-68 (see
// below), so their lowest bit is at least 2^-91; the whole sum stays below
// 2^25, 116 bits in all.
constexpr int kSumFractionBits = 91;

// The seconds term as a signed float: significand in [2^23, 2^24) (0 for a
// zero term) times 2^exponent.
struct FloatTerm {
    bool negative;
    std::uint64_t bits;
    int exponent;
};

// seconds / 3600 stored as a double and then as a float. 3600 is 225 * 2^4.
FloatTerm SecondsTerm(double seconds) {
    const auto bits = std::bit_cast<std::uint64_t>(seconds);
    const std::uint64_t magnitude = bits & ~extended::kDoubleSign;
    const bool negative = magnitude != bits;
    if (magnitude == 0) {
        return {negative, 0, 0};
    }
    const Significand s = Decode(magnitude);
    const Significand stored =
        RoundTwice(QuotientBySmallOdd<225>(s.bits), s.exponent - kQuotientShift - 4);
    // To 24 bits, nearest even: the float conversion.
    constexpr std::uint64_t kDropped = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 28;
    std::uint64_t kept = stored.bits >> 29;
    const std::uint64_t dropped = stored.bits & kDropped;
    if (dropped > kHalf || (dropped == kHalf && (kept & 1) != 0)) {
        ++kept;  // 2^24 is still exact as a significand here
    }
    return {negative, kept, stored.exponent + 29};
}

// The smallest angle of the everyday path: from here on every intermediate
// value is a normal double, and seconds terms are 0 or at least 2^-68
// (x * 100 >= 2^-10, so a nonzero fraction of it is a multiple of 2^-62,
// times 100 / 3600).
constexpr double kEverydayLow = 0x1p-16;

// The same result as the reference for kEverydayLow <= x < kEverydayLimit,
// with integer shortcuts that give the very double each reference step gives:
// - a double times 100 has at most 53 + 5 significant bits, so the extended
//   product is exact and rounds to a double once (HundredTimesNormal);
// - x - IntPart(x) is exact in double here: the whole part is an integer
//   within one of x, so the difference is a multiple of ulp(x) below 1 (for
//   x < 1 it is x - 0, or x - 1 with x near 1), computed on the bits
//   (ExactDifference). The same holds for shifted - IntPart(shifted),
//   shifted being below 2^31, and for the differences from the whole
//   numbers as written, one above IntPart's within 2^-16 of the products;
// - the minutes term comes from the table above;
// - D + m + s is exact in 128-bit fixed point, so rounding it twice is the
//   extended sum stored;
// - 3600 and 180 are small odd numbers times powers of two, which divide
//   with single-word integer divisions.
// Anything outside those bounds goes to the reference steps.
double PackedMagnitudeToRadEveryday(double x) {
    const std::int32_t degrees = IntPart(x);
    const double minutes_product = HundredTimesNormal(ExactDifference(x, degrees));
    const std::int64_t read_minutes = IntPart(minutes_product);
    const std::int64_t minutes = ReadAsWritten(x, minutes_product, read_minutes,
                                               std::int64_t{100} * degrees + read_minutes + 1);
    if (minutes < -kMinutesTableLimit || minutes > kMinutesTableLimit) {
        return PackedMagnitudeToRadReference(x);
    }
    const double shifted = HundredTimesNormal(x);
    const std::int64_t read_hundredths = IntPart(shifted);
    const std::int64_t hundredths = ReadAsWritten(x, shifted, read_hundredths, read_hundredths + 1);
    const FloatTerm seconds = SecondsTerm(HundredTimesNormal(ExactDifference(shifted, hundredths)));

    // D + m + s in units of 2^-91: D * 2^29 + M fits in 54 bits, then moves
    // up by 62 bits; the seconds term's shift is at least 0 (checked).
    const std::int64_t whole_units = (static_cast<std::int64_t>(degrees) << kTermFractionBits) +
                                     kMinutesTermUnits[minutes + kMinutesTableLimit];
    const int seconds_shift = seconds.exponent + kSumFractionBits;
    const bool positive_sum =
        whole_units > 0 || (whole_units == 0 && seconds.bits != 0 && !seconds.negative);
    if (!positive_sum || (seconds.bits != 0 && seconds_shift < 0)) {
        return PackedMagnitudeToRadReference(x);
    }
    const auto whole = static_cast<std::uint64_t>(whole_units);
    constexpr int kWholeShift = kSumFractionBits - kTermFractionBits;  // 62
    uint128::UInt128 sum{whole >> (64 - kWholeShift), whole << kWholeShift};
    if (seconds.bits != 0) {
        const uint128::UInt128 term = uint128::ShiftLeft({0, seconds.bits}, seconds_shift);
        // A term just below zero leaves the sum positive.
        sum = seconds.negative ? uint128::Subtract(sum, term) : uint128::Add(sum, term);
    }
    const Significand stored_sum = RoundTwice(sum, -kSumFractionBits);

    // (sum * PI) / 180, each stored: the 106-bit product is exact, and 180 is
    // 45 * 2^2.
    constexpr Significand kPiSignificand = Decode(std::bit_cast<std::uint64_t>(SurveyMath::kPi));
    const Significand product =
        RoundTwice(uint128::MultiplyWide(stored_sum.bits, kPiSignificand.bits),
                   stored_sum.exponent + kPiSignificand.exponent);
    const Significand radians =
        RoundTwice(QuotientBySmallOdd<45>(product.bits), product.exponent - kQuotientShift - 2);
    return std::bit_cast<double>(Encode(radians));
}

double PackedMagnitudeToRadOnIntegers(double x) {
    if (x >= kEverydayLow && x < kEverydayLimit) {  // false for NaN and +infinity
        return PackedMagnitudeToRadEveryday(x);
    }
    // Zero by its bits: with denormals read as zero, a subnormal compares
    // equal to 0 and would come back unchanged.
    if (std::bit_cast<std::uint64_t>(x) == 0) {
        return x;
    }
    return PackedMagnitudeToRadReference(x);
}

// The double steps serve a narrower range than the integer ones: below 2^23
// degrees, D + m is exact in a double (see below).
constexpr double kNearestLimit = 0x1p23;

// IntPart(x) under rounding to nearest, for 0 <= x < 2^51, on floating-point
// steps alone and without a branch (the one below would follow the digits):
// - x + 2^52 has no fraction bits left, so it rounds x to the nearest whole
//   number n (ties to even), and subtracting 2^52 again is exact;
// - f = x - n, in [-1/2, 1/2], is exact. For f >= 0, n is the floor and f,
//   below the threshold, the fraction: IntPart is n. For f < 0 the floor is
//   n - 1 and the fraction 1 + f, noise below n when it exceeds the
//   threshold: IntPart is n - 1 exactly when f <= threshold - 1 (exact: the
//   threshold is within a factor of two of 1), that is when
//   d = (threshold - 1) - f >= 0, d computed exactly or not, as rounding
//   keeps the sign;
// - so IntPart is (n - 1/2) - copysign(1/2, d), each step exact (half
//   integers below 2^51), and d = +0 counts as positive.
constexpr double kWholeRounder = 0x1p52;
constexpr double kNoiseBelowWhole = kWholeNumberThreshold - 1;

inline double WholePartNearest(double x) {
    const double nearest = (x + kWholeRounder) - kWholeRounder;
    const double below = kNoiseBelowWhole - (x - nearest);
    return (nearest - 0.5) - std::copysign(0.5, below);
}

// The everyday path again, on double arithmetic, for kEverydayLow <= x <
// kNearestLimit; right only where nearest_steps.h says (the caller checks).
// Each step gives the very double of the reference step, or a doubt that
// sends the angle to the integer steps:
// - x * 100, (x - D) * 100 and (shifted - hundredths) * 100: the extended
//   products are exact (at most 58 bits) and round once, as the double
//   products do; the differences are exact (see the integer path), and so
//   is the test of the minutes and hundredths as written (ReadAsWritten);
// - seconds / 3600, and the product / 180 at the end, need no doubt (see
//   nearest::Quotient); the float conversion of the seconds term rounds once
//   to nearest, and the term, 0 or at least 2^-68 and below 100 / 3600, is
//   far from the float subnormals;
// - D + m is exact in a double: D < 2^23 and m is a multiple of 2^-29 below 2
//   in magnitude, so the sum is a multiple of 2^-29 below 2^52 * 2^-29. The
//   extended (D + m) + s is then one addition of two doubles, and it suits
//   nearest::Sum: for D >= 1, D + m >= 59/60 exceeds |s| < 100/3600; for
//   D = 0, m is 0, or at least 2/60 > |s|, or the float 1/60, whose binade
//   [2^-6, 2^-5) holds every larger |s|;
// - the sum is positive and normal, as nearest::Product needs: at least
//   59/60 - |s| for D >= 1, 1/60 - |s| for D = 0 and minutes >= 1, and for
//   D = 0 and no minutes x * 100 < 1 is its own fraction, so the sum is the
//   seconds term of at least 2^-16 * 100 * 100 / 3600.
// No value here but zero comes near the subnormal range (the smallest are
// the sum's error, a multiple of the seconds term's lowest bit, 2^-91 or
// more), so flushing subnormals to zero changes nothing.
inline double PackedMagnitudeToRadOnDoubles(double x) {
    const double degrees = WholePartNearest(x);
    const double minutes_product = (x - degrees) * SurveyMath::kHundred;
    std::int64_t minutes = WholePart(minutes_product);
    // The fraction of the product's truncation, as WholePart finds it, so
    // that the test costs no conversion of its own: above the bound it is
    // also below the threshold, or minutes_up cannot be what x shows.
    const auto truncated = static_cast<std::int64_t>(minutes_product);
    if (minutes_product - static_cast<double>(truncated) > kJustBelowWhole &&
        ShowsHundredths(x, 100 * static_cast<std::int64_t>(degrees) + minutes + 1)) [[unlikely]] {
        ++minutes;
    }
    // Minutes are in [-1, 99] here; the check only guards the table.
    if (minutes < -kMinutesTableLimit || minutes > kMinutesTableLimit) {
        return PackedMagnitudeToRadReference(x);
    }
    // The whole hundredths stay a double: a round trip through an integer
    // would lie on the seconds' path for the one angle in many thousands
    // that IntPart reads one short.
    const double shifted = x * SurveyMath::kHundred;
    double hundredths = WholePartNearest(shifted);
    if (shifted - hundredths > kJustBelowWhole &&
        ShowsHundredths(x, static_cast<std::int64_t>(hundredths) + 1)) [[unlikely]] {
        hundredths += 1;
    }
    const double seconds = (shifted - hundredths) * SurveyMath::kHundred;
    const double seconds_term = static_cast<float>(nearest::Quotient<3600>(seconds));
    const double degrees_and_minutes = degrees + kMinutesTerms[minutes + kMinutesTableLimit];
    const nearest::Step sum = nearest::Sum(degrees_and_minutes, seconds_term);
    const nearest::Step product = nearest::Product(sum.rounded, SurveyMath::kPi);
    if ((sum.doubt | product.doubt) != 0) {  // about one angle in a thousand
        return PackedMagnitudeToRadOnIntegers(x);
    }
    return nearest::Quotient<180>(product.rounded);
}

// The sign belongs to the whole angle: -123.456789 is -(123 deg 45' 67.89").
// Splitting the negative number directly would floor to -124 degrees and
// read the minutes from the complement. -0 comes back as -0.
template <double (*kMagnitudeToRad)(double)>
double SignedToRad(double packed) {
    if (std::signbit(packed)) {
        return -kMagnitudeToRad(-packed);
    }
    return kMagnitudeToRad(packed);
}

// DmsToRad with the double steps wherever they apply. The sign is put back
// with copysign rather than a branch, whose direction follows the data: the
// everyday results are positive, never zero or NaN.
inline double DmsToRadNearest(double packed) {
    const double x = std::fabs(packed);
    if (x >= kEverydayLow && x < kNearestLimit) {  // false for NaN and infinities
        return std::copysign(PackedMagnitudeToRadOnDoubles(x), packed);
    }
    return SignedToRad<PackedMagnitudeToRadOnIntegers>(packed);
}

// Angles whose double steps give other bits than the integer steps in a
// build that fuses a product into the addition after it, each product fused
// in turn: (x - D) * 100 fused into its whole part loses a minute (0.03,
// 1.23, 7.46), x * 100 fused into the seconds' difference changes their last
// bits (0.07, 0.35, 21.28, 21.49); the angles whose roundings part the double
// and the extended steps, and a minute read as written, complete them.
constexpr double kContractionProbes[] = {0.03,    1.23,   7.46,    0.07,       0.35,   21.28,
                                         21.49,   224.7,  48.5127, 219.103917, 3.4931, 4.0109,
                                         12.4721, 164.14, 260.46,  123.456789};

bool DoubleStepsAgreeWithIntegers() {
    for (const double probe : kContractionProbes) {
        // Read through a volatile, so that the steps run as the build made
        // them rather than being worked out while compiling.
        const volatile double angle = probe;
        const double on_doubles = PackedMagnitudeToRadOnDoubles(angle);
        const double on_integers = PackedMagnitudeToRadOnIntegers(angle);
        if (std::bit_cast<std::uint64_t>(on_doubles) != std::bit_cast<std::uint64_t>(on_integers)) {
            return false;
        }
    }
    return true;
}

// Decided once, as the program starts, in the settings it starts with. Until
// then (a call from another file's start-up) it reads false, which sends
// every angle to the integer steps: slower, never wrong.
const bool kDoubleStepsAgree =
    nearest::kNoExcessPrecision && nearest::UnitRoundsToNearest() && DoubleStepsAgreeWithIntegers();

}  // namespace

PackedReading ReadPackedMagnitude(double x) {
    const std::int32_t degrees = IntPart(x);
    const double minutes_product =
        StoredProduct(StoredDifference(x, degrees), SurveyMath::kHundred);
    const std::int64_t read_minutes = IntPart(minutes_product);
    const std::int64_t minutes = ReadAsWritten(x, minutes_product, read_minutes,
                                               std::int64_t{100} * degrees + read_minutes + 1);

    // Seconds are the digits after the minutes, with the decimal point moved
    // two places right: x * 100 drops the degrees' point behind the minutes.
    const double shifted = StoredProduct(x, SurveyMath::kHundred);
    const std::int64_t read_hundredths = IntPart(shifted);
    const std::int64_t hundredths = ReadAsWritten(x, shifted, read_hundredths, read_hundredths + 1);
    const double seconds = StoredProduct(StoredDifference(shifted, static_cast<double>(hundredths)),
                                         SurveyMath::kHundred);
    return {static_cast<double>(degrees), static_cast<double>(minutes), seconds};
}

std::int32_t IntPart(double x) {
    // Magnitudes from 2^63 on, the infinities and NaN have no 64-bit whole
    // part and give 0.
    const auto bits = std::bit_cast<std::uint64_t>(x);
    if ((bits & ~extended::kDoubleSign) >= std::bit_cast<std::uint64_t>(kInt64Limit)) {
        return 0;
    }
    // Keep the low 32 bits: degrees beyond the 32-bit range wrap rather than
    // saturate, which is how the packed angles have always been read.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(WholePartOfBits(bits)));
}

namespace detail {
double DmsToRadReference(double packed) {
    return SignedToRad<PackedMagnitudeToRadReference>(packed);
}

double DmsToRadOnIntegers(double packed) {
    return SignedToRad<PackedMagnitudeToRadOnIntegers>(packed);
}

double DmsToRadOnDoubles(double packed) {
    return DmsToRadNearest(packed);
}

std::span<const double> ContractionProbes() {
    return kContractionProbes;
}

bool DoubleStepsAreExact() {
    if constexpr (nearest::kNoExcessPrecision) {
        return kDoubleStepsAgree && nearest::UnitRoundsToNearest();
    } else {
        return false;
    }
}
}  // namespace detail

double SurveyMath::DmsToRad(double packed) const {
    if (detail::DoubleStepsAreExact()) {
        return DmsToRadNearest(packed);
    }
    return detail::DmsToRadOnIntegers(packed);
}

}  // namespace velmora
