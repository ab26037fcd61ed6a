// The written form of a number, shared by both digit generators: whichever
// path found the 13 digits, they are laid out by this one step, so the two
// cannot disagree on the point, the cropping or the "e+000" exponent.
#pragma once

#include <cstddef>

namespace velmora::number_layout {

// Writes the 13 digits (d1 not '0', value 0.d1...d13 * 10^decimal_exponent)
// into out, which has room for 20 bytes: "-" when negative, then the
// positional form for -4 <= decimal_exponent - 1 < 13 and "d.dddde+XXX"
// otherwise, with the zeros after the point cropped (and the point too when
// no digit is left behind it). Returns the length written.
std::size_t LayOutThirteenDigits(const char* digits, int decimal_exponent, bool negative,
                                 char* out);

}  // namespace velmora::number_layout
