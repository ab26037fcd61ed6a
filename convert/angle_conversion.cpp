/*
 * Writes one number converted between angle units: packed to radians goes through SurveyMath,
 * infinities and NaNs are written unchanged, and other pairs are converted exactly.
 */
#include "convert/angle_conversion.h"

#include <bit>
#include <cstdint>
#include <string>

#include "core/angle_units.h"
#include "core/survey_math.h"
#include "text/angle_text.h"
#include "text/number_text.h"

namespace velmora {
namespace {

// On the bits, as every other step of the conversion: no floating-point
// operation takes part.
bool IsFinite(double value) {
    // A double is infinite or NaN exactly when all eleven exponent bits are set, so masking tests
    // this without a floating-point comparison.
    constexpr std::uint64_t kExponentBits = 0x7FF0000000000000;
    return (std::bit_cast<std::uint64_t>(value) & kExponentBits) != kExponentBits;
}

}  // namespace

void AppendConvertedAngle(std::string& out, double value, AngleUnit from, AngleUnit to,
                          int places) {
    // Checked before finiteness, so on this pair infinities and NaNs also go through DmsToRad.
    if (from == AngleUnit::kDms && to == AngleUnit::kRad) {
        AppendNumberText(out, SurveyMath().DmsToRad(value));
        return;
    }
    if (!IsFinite(value)) {
        AppendNumberText(out, value);
        return;
    }
    if (to == AngleUnit::kDms) {
        const PackedAngle angle = ConvertToPacked(value, from, places);
        AppendPackedAngleText(out, angle.negative, angle.DegreeChunks(), angle.minutes,
                              angle.second_units, angle.places);
        return;
    }
    // Every remaining finite conversion ends in radians or degrees, rounded to thirteen digits.
    const ThirteenDigits rounded = ConvertToThirteenDigits(value, from, to);
    AppendThirteenDigitsText(out, rounded.negative, rounded.digits, rounded.decimal_exponent);
}

}  // namespace velmora
