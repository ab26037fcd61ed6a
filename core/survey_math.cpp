// Survey formulas. The digits a surveyor sees depend on exactly how each step
// is rounded, so every step below says where its value is stored as a double
// (or as a float) and at which precision it is computed.
#include "core/survey_math.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/extended_steps.h"

namespace velmora {
namespace {

using extended::Extended;
using extended::Load;
using extended::Store;
using extended::StoreAsFloat;
using extended::StoredDifference;
using extended::StoredProduct;
using extended::StoredQuotient;
using extended::StoredSum;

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

// Then (sum * PI) / 180, each stored.
double SumToRadReference(double degrees, double minutes_term, double seconds_term) {
    const double sum = StoredSumOfParts(degrees, minutes_term, seconds_term);
    return StoredQuotient(StoredProduct(sum, SurveyMath::kPi), SurveyMath::kDegHalfTurn);
}

// Positive (or +0, +infinity, NaN) packed angle to radians, every step as it
// has always been computed. It serves every angle outside the everyday range
// and is the reference the everyday path is checked against.
double PackedMagnitudeToRadReference(double x) {
    const double degrees = IntPart(x);
    const double minutes =
        IntPart(StoredProduct(StoredDifference(x, degrees), SurveyMath::kHundred));
    const double minutes_term = StoredQuotientAsFloat(minutes, SurveyMath::kSixty);

    // Seconds are the digits after the minutes, with the decimal point moved
    // two places right: x * 100 drops the degrees' point behind the minutes.
    const double shifted = StoredProduct(x, SurveyMath::kHundred);
    const double seconds =
        StoredProduct(StoredDifference(shifted, IntPart(shifted)), SurveyMath::kHundred);
    const double seconds_term = StoredQuotientAsFloat(seconds, SurveyMath::kSecondsPerDegree);
    return SumToRadReference(degrees, minutes_term, seconds_term);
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

// The everyday path works on positive normal doubles as 53-bit integer
// significands: value = significand * 2^exponent, significand in [2^52, 2^53).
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

// The x87 store of an exact 80-bit result: n * 2^exponent (n nonzero, bit 0
// possibly a sticky bit far below the rounding positions) rounded to nearest
// even at 64 bits, then again at 53. Only for results in the normal range,
// which the everyday path guarantees.
constexpr Significand RoundTwice(extended::Wide n, int exponent) {
    if (n.hi == 0) {
        n = {n.lo, 0};
        exponent -= 64;
    }
    const int shift = std::countl_zero(n.hi);
    std::uint64_t top = shift == 0 ? n.hi : (n.hi << shift) | (n.lo >> (64 - shift));
    const std::uint64_t rest = n.lo << shift;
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
constexpr extended::Wide QuotientBySmallOdd(std::uint64_t significand) {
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
//   x < 1 it is x - 0, or x - 1 with x near 1); being exact, it is the same
//   whatever precision or rounding mode the unit computes it in. The same
//   holds for shifted - IntPart(shifted), shifted being below 2^31;
// - the minutes term comes from the table above;
// - D + m + s is exact in 128-bit fixed point, so rounding it twice is the
//   extended sum stored;
// - 3600 and 180 are small odd numbers times powers of two, which divide
//   with single-word integer divisions.
// Anything outside those bounds goes to the reference steps.
double PackedMagnitudeToRadEveryday(double x) {
    const std::int32_t degrees = IntPart(x);
    const std::int32_t minutes = IntPart(HundredTimesNormal(x - degrees));
    if (minutes < -kMinutesTableLimit || minutes > kMinutesTableLimit) {
        return PackedMagnitudeToRadReference(x);
    }
    const double shifted = HundredTimesNormal(x);
    const FloatTerm seconds = SecondsTerm(HundredTimesNormal(shifted - IntPart(shifted)));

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
    extended::Wide sum{whole >> (64 - kWholeShift), whole << kWholeShift};
    if (seconds.bits != 0) {
        const extended::Wide term =
            seconds_shift >= 64
                ? extended::Wide{seconds.bits << (seconds_shift - 64), 0}
                : extended::Wide{seconds_shift == 0 ? 0 : seconds.bits >> (64 - seconds_shift),
                                 seconds.bits << seconds_shift};
        if (seconds.negative) {  // a term just below zero; the sum stays positive
            sum = {sum.hi - term.hi - (sum.lo < term.lo ? 1 : 0), sum.lo - term.lo};
        } else {
            const std::uint64_t lo = sum.lo + term.lo;
            sum = {sum.hi + term.hi + (lo < sum.lo ? 1 : 0), lo};
        }
    }
    const Significand stored_sum = RoundTwice(sum, -kSumFractionBits);

    // (sum * PI) / 180, each stored: the 106-bit product is exact, and 180 is
    // 45 * 2^2.
    constexpr Significand kPiSignificand = Decode(std::bit_cast<std::uint64_t>(SurveyMath::kPi));
    const Significand product =
        RoundTwice(extended::MultiplyWide(stored_sum.bits, kPiSignificand.bits),
                   stored_sum.exponent + kPiSignificand.exponent);
    const Significand radians =
        RoundTwice(QuotientBySmallOdd<45>(product.bits), product.exponent - kQuotientShift - 2);
    return std::bit_cast<double>(Encode(radians));
}

double PackedMagnitudeToRad(double x) {
    if (x >= kEverydayLow && x < kEverydayLimit) {  // false for NaN and +infinity
        return PackedMagnitudeToRadEveryday(x);
    }
    if (x == 0) {
        return x;
    }
    return PackedMagnitudeToRadReference(x);
}

}  // namespace

std::int32_t IntPart(double x) {
    // Magnitudes from 2^63 on, the infinities and NaN have no 64-bit whole
    // part and give 0. Below, the integer conversion truncates exactly and
    // costs far less than calls of trunc and floor (IntPart runs three times
    // per angle). Every double from 2^52 on is a whole number, so the
    // adjustments below never step outside the 64-bit range.
    if (!(std::fabs(x) < kInt64Limit)) {
        return 0;
    }
    std::int64_t whole = static_cast<std::int64_t>(x);       // cut towards zero
    const double fraction = x - static_cast<double>(whole);  // exact, sign of x
    if (std::fabs(fraction) > kWholeNumberThreshold) {
        whole += x > 0 ? 1 : -1;  // noise just below the next whole number
    } else if (fraction < 0) {
        whole -= 1;  // floor, not truncation, for negative numbers
    }
    // Keep the low 32 bits: degrees beyond the 32-bit range wrap rather than
    // saturate, which is how the packed angles have always been read.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(whole));
}

namespace detail {
double DmsToRadReference(double packed) {
    if (std::signbit(packed)) {
        return -PackedMagnitudeToRadReference(-packed);
    }
    return PackedMagnitudeToRadReference(packed);
}
}  // namespace detail

double SurveyMath::DmsToRad(double packed) const {
    // The sign belongs to the whole angle: -123.456789 is -(123 deg 45' 67.89").
    // Splitting the negative number directly would floor to -124 degrees and
    // read the minutes from the complement. -0 comes back as -0.
    if (std::signbit(packed)) {
        return -PackedMagnitudeToRad(-packed);
    }
    return PackedMagnitudeToRad(packed);
}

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
    return less_one_turn > kEps ? less_one_turn : angle;
}

double SurveyMath::IncludedAngle(double a, double b) const {
    const double d = std::fabs(StoredDifference(a, b));
    return StoredDifference(d, kPi) > kEps ? StoredDifference(kTwoPi, d) : d;
}

}  // namespace velmora
