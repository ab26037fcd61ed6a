// Where the number that TextToNumber reads lies in its text, for telling
// apart a line that is one number from a line whose number is followed by
// text the reader ignores, or that holds no number at all.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

// The bytes of text that TextToNumber reads as its number: leading white
// space, the sign, the mantissa and an exponent that follows it. Zero when
// the text does not start with a number (TextToNumber then gives 0); the
// whole size when nothing follows the number.
std::size_t NumberTextSize(std::string_view text);

namespace detail {
// The end of the number prefix found by the general reader's own grammar, or
// 0 when there is none; defined beside that reader, so the two can never
// disagree on what a number is.
std::size_t NumberPrefixEnd(std::string_view text);
}  // namespace detail

}  // namespace velmora
