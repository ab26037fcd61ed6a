// The survey formulas' steps computed by the x87 unit itself, where long
// double is its 80-bit format: the oracle the integer steps of
// core/extended_steps.h are checked against, bit for bit.
//
// Each step goes through a volatile double, which forces the store (and its
// rounding to 53 bits) even where the compiler would otherwise keep the value
// in an 80-bit register. The unit must be at its default settings: 64-bit
// precision, rounding to nearest.
#pragma once

#include <cfloat>

#if LDBL_MANT_DIG == 64
#define VELMORA_HAVE_X87_REFERENCE 1

#include <cmath>

#include "core/survey_math.h"

namespace velmora::x87 {

inline double Stored(long double value) {
    volatile double stored = static_cast<double>(value);
    return stored;
}

inline double StoredAsFloat(double value) {
    volatile float stored = static_cast<float>(value);
    return stored;
}

inline double StoredSum(double a, double b) {
    return Stored(static_cast<long double>(a) + b);
}
inline double StoredDifference(double a, double b) {
    return Stored(static_cast<long double>(a) - b);
}
inline double StoredProduct(double a, double b) {
    return Stored(static_cast<long double>(a) * b);
}
inline double StoredQuotient(double a, double b) {
    return Stored(static_cast<long double>(a) / b);
}
inline double StoredSquareRoot(double a) {
    return Stored(std::sqrt(static_cast<long double>(a)));
}

// The packed angle conversion exactly as it was first written: every step in
// the 80-bit format, stored where the formulas store it.
inline double PackedMagnitudeToRad(double x) {
    const double degrees = IntPart(x);
    const double minutes =
        IntPart(StoredProduct(StoredDifference(x, degrees), SurveyMath::kHundred));
    const double minutes_term = StoredAsFloat(StoredQuotient(minutes, SurveyMath::kSixty));
    const double shifted = StoredProduct(x, SurveyMath::kHundred);
    const double seconds =
        StoredProduct(StoredDifference(shifted, IntPart(shifted)), SurveyMath::kHundred);
    const double seconds_term =
        StoredAsFloat(StoredQuotient(seconds, SurveyMath::kSecondsPerDegree));
    const double sum = Stored(static_cast<long double>(degrees) + minutes_term + seconds_term);
    return StoredQuotient(StoredProduct(sum, SurveyMath::kPi), SurveyMath::kDegHalfTurn);
}

inline double DmsToRad(double packed) {
    if (!std::signbit(packed)) {
        return PackedMagnitudeToRad(packed);
    }
    // The magnitude's result passes through memory before it is negated, so
    // the compiler cannot move the negation into the division, where a NaN
    // result would keep the operand's sign instead of the flipped one.
    const volatile double magnitude = PackedMagnitudeToRad(-packed);
    return -magnitude;
}

}  // namespace velmora::x87

#endif  // LDBL_MANT_DIG == 64
