#include "text/number_layout.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "text/number_digit_words.h"

namespace velmora::number_layout {
namespace {

using number_digit_words::kAsciiZeros;
using number_digit_words::LoadWord;

// The decimal exponent of the first digit from which on the exponential form
// is used, and the one below which it is used again.
constexpr int kLargestPositionalExponent = 12;
constexpr int kSmallestPositionalExponent = -4;

// Every copy of digits moves this many bytes: at least the 13 digits, and a
// size the compiler copies with one or two instructions.
constexpr std::size_t kCopySize = 16;

// The digits up to the last one that is not '0'. A digit is '0' exactly when
// its byte XOR '0' is zero, so the last non-zero byte of the XOR of a word
// with "00000000" marks it: digits 6 to 13 first, then digits 1 to 5. The
// first digit is never '0', so at least one stays.
int SignificantDigits(const ThirteenDigits& digits) {
    constexpr std::uint64_t kFirstFiveBytes = 0xFF'FFFF'FFFF;
    const std::uint64_t last_eight = LoadWord(digits.bytes + 5) ^ kAsciiZeros;
    if (last_eight != 0) {
        return 5 + (std::bit_width(last_eight) + 7) / 8;
    }
    const std::uint64_t first_five = (LoadWord(digits.bytes) ^ kAsciiZeros) & kFirstFiveBytes;
    return (std::bit_width(first_five) + 7) / 8;
}

// "e", the sign (always written) and three digits: "e+013", "e-005".
char* WriteExponent(int exponent, char* p) {
    const int magnitude = exponent < 0 ? -exponent : exponent;  // at most 324
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    *p++ = static_cast<char>('0' + magnitude / 100);
    *p++ = static_cast<char>('0' + magnitude / 10 % 10);
    *p++ = static_cast<char>('0' + magnitude % 10);
    return p;
}

// Writes digits [0, whole) and, when any digit of [whole, used) is left, a
// point and those digits; whole <= 13. Each part is one fixed-size copy that
// may run past its end, into bytes that the next part overwrites or that
// lie beyond the text.
char* WriteWithPoint(const ThirteenDigits& digits, int whole, int used, char* p) {
    std::memcpy(p, digits.bytes, kCopySize);
    if (used <= whole) {
        return p + whole;
    }
    p[whole] = '.';
    std::memcpy(p + whole + 1, digits.bytes + whole, kCopySize);
    return p + used + 1;
}

// "0.", the zeros between the point and the first digit (at most three,
// written as eight), the digits.
char* WriteBelowOne(const ThirteenDigits& digits, int zeros, int used, char* p) {
    std::memcpy(p, "0.000000", 8);
    std::memcpy(p + 2 + zeros, digits.bytes, kCopySize);
    return p + 2 + zeros + used;
}

}  // namespace

std::size_t LayOutThirteenDigits(const ThirteenDigits& digits, int decimal_exponent, bool negative,
                                 char* out) {
    const int used = SignificantDigits(digits);
    const int exponent = decimal_exponent - 1;  // of the first digit
    char* p = out;
    *p = '-';
    p += negative ? 1 : 0;
    if (exponent < kSmallestPositionalExponent || exponent > kLargestPositionalExponent) {
        p = WriteExponent(exponent, WriteWithPoint(digits, 1, used, p));
    } else if (decimal_exponent >= 1) {
        p = WriteWithPoint(digits, decimal_exponent, used, p);
    } else {
        p = WriteBelowOne(digits, -decimal_exponent, used, p);
    }
    return static_cast<std::size_t>(p - out);
}

}  // namespace velmora::number_layout
