// One number of a line converted between angle units and written as text:
// the step the conversion of each line takes once it has read the line's
// number, in whichever units the user chose.
#pragma once

#include <string>

#include "core/angle_units.h"

namespace velmora {

// Appends the text of `value` (the number TextToNumber read from a line),
// taken in unit `from` and written in unit `to`:
// - packed to radians is today's conversion, SurveyMath::DmsToRad written
//   by AppendNumberText: the window's very bytes;
// - every other pair is worked out exactly (core/angle_units.h). Radians
//   and degrees are written with 13 significant digits in the window's
//   number layout, rounded once from the exact value, ties to even; a zero
//   is "0". Packed angles are written D.MMSS with `places` decimals of
//   seconds (0 to 6; others are taken as the nearest of those), rounded
//   to nearest, ties to even, with the carries into minutes and degrees;
//   an angle that rounds to zero has no sign;
// - infinities and NaNs are written as the window writes them (1.#INF,
//   -1.#INF, -1.#IND, 1.#QNAN), whatever the units.
void AppendConvertedAngle(std::string& out, double value, AngleUnit from, AngleUnit to, int places);

}  // namespace velmora
