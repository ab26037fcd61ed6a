// The written form of a number, shared by both digit generators: whichever
// path found the 13 digits, they are laid out by this one step, so the two
// cannot disagree on the point, the cropping or the "e+000" exponent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/number_digit_words.h"

namespace velmora::number_layout {

// The 13 digits d1 ... d13 as ASCII, d1 not '0', then padding. The layout
// moves digits with fixed-size copies of 16 bytes, which may read into the
// padding; what they bring along lies beyond the end of the text.
struct ThirteenDigits {
    char bytes[32] = {};
};

// The 13 digits of value (below 10^13, leading zeros included) as two
// words: the first five digits, and the last eight over the three zero
// bytes that the first word leaves behind them.
inline ThirteenDigits ThirteenDigitsOf(std::uint64_t value) {
    ThirteenDigits digits;
    const auto first_five = static_cast<std::uint32_t>(value / 100'000'000);
    const auto last_eight = static_cast<std::uint32_t>(value % 100'000'000);
    // "000ddddd" moved three bytes towards the start of the text.
    number_digit_words::StoreWord(number_digit_words::EightDigitsWord(first_five) >> 24,
                                  digits.bytes);
    number_digit_words::StoreWord(number_digit_words::EightDigitsWord(last_eight),
                                  digits.bytes + 5);
    return digits;
}

// The room LayOutThirteenDigits needs in its output: the text itself is at
// most 20 bytes, but the fixed-size copies may write up to this far.
inline constexpr std::size_t kLayoutRoom = 32;

// Writes the digits (value 0.d1...d13 * 10^decimal_exponent) into out:
// "-" when negative, then the positional form for
// -4 <= decimal_exponent - 1 < 13 and "d.dddde+XXX" otherwise, with the
// zeros after the point cropped (and the point too when no digit is left
// behind it). Returns the length of the text.
std::size_t LayOutThirteenDigits(const ThirteenDigits& digits, int decimal_exponent, bool negative,
                                 char* out);

}  // namespace velmora::number_layout
