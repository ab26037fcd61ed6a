#include "text/number_layout.h"

#include <cstring>

namespace velmora::number_layout {
namespace {

constexpr int kDigits = 13;

// The decimal exponent of the first digit from which on the exponential form
// is used, and the one below which it is used again.
constexpr int kLargestPositionalExponent = 12;
constexpr int kSmallestPositionalExponent = -4;

// The digits up to the last non-zero one. The first digit is never '0', so
// at least one stays.
int SignificantDigits(const char* digits) {
    int used = kDigits;
    while (digits[used - 1] == '0') {
        --used;
    }
    return used;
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

// Writes digits[0, whole) and, when any digit of [whole, used) is left, a
// point and those digits.
char* WriteWithPoint(const char* digits, int whole, int used, char* p) {
    std::memcpy(p, digits, static_cast<std::size_t>(whole));
    p += whole;
    if (used > whole) {
        *p++ = '.';
        std::memcpy(p, digits + whole, static_cast<std::size_t>(used - whole));
        p += used - whole;
    }
    return p;
}

}  // namespace

std::size_t LayOutThirteenDigits(const char* digits, int decimal_exponent, bool negative,
                                 char* out) {
    const int used = SignificantDigits(digits);
    const int exponent = decimal_exponent - 1;  // of the first digit
    char* p = out;
    if (negative) {
        *p++ = '-';
    }
    if (exponent < kSmallestPositionalExponent || exponent > kLargestPositionalExponent) {
        p = WriteExponent(exponent, WriteWithPoint(digits, 1, used, p));
    } else if (decimal_exponent >= 1) {
        p = WriteWithPoint(digits, decimal_exponent, used, p);
    } else {
        // "0.", the zeros between the point and the first digit, the digits.
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', static_cast<std::size_t>(-decimal_exponent));
        p += -decimal_exponent;
        std::memcpy(p, digits, static_cast<std::size_t>(used));
        p += used;
    }
    return static_cast<std::size_t>(p - out);
}

}  // namespace velmora::number_layout
