// Writing the results of the exact unit conversions: 13 significant digits
// in the very layout NumberToText gives its digits, and packed angles
// D.MMSS... The digits arrive already rounded; this only lays them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velmora {

// Appends 0.d1 d2 ... d13 * 10^decimal_exponent, digits = d1 ... d13 in
// [10^12, 10^13), as NumberToText writes its 13 digits: positional for
// 1e-4 <= value < 1e13, "d.dddde+XXX" otherwise, the zeros after the point
// cropped, "-" in front when negative. digits 0 appends "0", unsigned.
void AppendThirteenDigitsText(std::string& out, bool negative, std::uint64_t digits,
                              int decimal_exponent);

// The longest text AppendPackedAngleText writes: a sign, the 311 digits of
// the largest angle's degrees with room to spare (a first chunk of up to 20
// digits and 17 more of 18), the point, minutes, seconds and 6 decimals.
inline constexpr std::size_t kMaxPackedAngleTextSize = 1 + 20 + 17 * 18 + 1 + 2 + 2 + 6;

// Appends a packed angle D.MMSS with `places` (0 to 6) decimals of
// seconds: "-" when negative, the whole degrees, given in base-10^18 chunks
// with the most significant first, ".", two digits of minutes (below 60),
// and second_units (the seconds times 10^places, below 60 * 10^places) as
// two whole digits and the decimals. 123 deg 46' 07.89" with two places is
// 123.460789.
void AppendPackedAngleText(std::string& out, bool negative,
                           std::span<const std::uint64_t> degree_chunks, std::uint32_t minutes,
                           std::uint32_t second_units, int places);

}  // namespace velmora
