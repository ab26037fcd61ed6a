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

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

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

// The minutes and the whole hundredths that the shortest decimal of x >= 0
// shows (260.46: 46 and 26046), read off the library's shortest text, which
// knows nothing of the integer test the conversion makes.
struct ShownDigits {
    double minutes;
    double hundredths;
};

inline ShownDigits ShownByShortestText(double x) {
    char text[512];  // the longest fixed text of a double below 2^25 is about 350 bytes
    const char* end = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed).ptr;
    const std::string_view digits(text, end - text);
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string fraction =
        std::string(point == std::string_view::npos ? "" : digits.substr(point + 1)) + "00";
    double degrees = 0;
    for (const char digit : whole) {
        degrees = degrees * 10 + (digit - '0');
    }
    const double minutes = (fraction[0] - '0') * 10 + (fraction[1] - '0');
    return {minutes, degrees * 100 + minutes};
}

// IntPart of a product of x, or one more where that is what x shows.
inline double AsWritten(double read, double shown) {
    return read + 1 == shown ? shown : read;
}

// The packed angle conversion with every step in the 80-bit format, stored
// where the formulas store it; minutes and hundredths are taken as the
// shortest decimal of x shows them where IntPart reads one less, below 2^31
// hundredths.
inline double PackedMagnitudeToRad(double x) {
    const double degrees = IntPart(x);
    double minutes = IntPart(StoredProduct(StoredDifference(x, degrees), SurveyMath::kHundred));
    const double shifted = StoredProduct(x, SurveyMath::kHundred);
    double hundredths = IntPart(shifted);
    if (x < 21474836.48) {
        const ShownDigits shown = ShownByShortestText(x);
        minutes = AsWritten(minutes, shown.minutes);
        hundredths = AsWritten(hundredths, shown.hundredths);
    }
    const double minutes_term = StoredAsFloat(StoredQuotient(minutes, SurveyMath::kSixty));
    const double seconds =
        StoredProduct(StoredDifference(shifted, hundredths), SurveyMath::kHundred);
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
