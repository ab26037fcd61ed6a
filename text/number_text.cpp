// The number text conversions as the program calls them: an exact fast path
// for the numbers a field book holds (short plain decimals in, magnitudes
// from about 1e-10 to 1e18 out), falling back to the general algorithms in
// number_general.cpp for everything else. Both paths give the same results;
// the fast ones only avoid big-integer and digit-string work.
#include "text/number_text.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "integer/powers.h"
#include "integer/uint128.h"
#include "text/number_characters.h"
#include "text/number_digit_words.h"
#include "text/number_layout.h"
#include "text/number_rounding.h"

namespace velmora {
namespace {

using number_characters::IsDigit;
using number_characters::IsExponentMarker;
using number_characters::IsWhiteSpace;
using uint128::UInt128;

using powers::kPowersOfFive;
using powers::kPowersOfTen;

// ---------------------------------------------------------------------------
// Reading

// Up to 19 decimal digits always fit in 64 bits (10^19 < 2^64).
constexpr int kShortDecimalDigits = 19;

// The nearest double to digits / 10^places, with places <= 19.
double ShortDecimalToDouble(std::uint64_t digits, int places) {
    if (digits == 0) {
        return 0.0;
    }
    if (places == 0) {
        return number_rounding::RoundToDouble(digits, 0, false);
    }
    const std::uint64_t divisor = kPowersOfTen[places];
    // Shift the digits so that the quotient has 63 or 64 bits (enough for a
    // correctly rounded double) and the high half of the dividend stays below
    // the divisor, which keeps the 128-by-64-bit division to one step.
    const int shift = 63 + std::bit_width(divisor) - std::bit_width(digits);
    const UInt128 dividend = uint128::ShiftLeft({0, digits}, shift);
    std::uint64_t remainder = 0;
    const std::uint64_t quotient = uint128::DivideNarrow(dividend, divisor, remainder);
    return number_rounding::RoundToDouble(quotient, -shift, remainder != 0);
}

// Adds the run of ASCII digits at p to digits and moves p behind it; false
// when the digits so far exceed kShortDecimalDigits. Runs of eight digits are
// taken a word at a time while eight bytes are left; the rest, and any run
// that is shorter, one byte at a time. Field-book angles have short runs, on
// which a word would cost more than it saves: finding where a shorter run
// ends in a word adds more to each number than the bytes it replaces.
bool ReadDigitRun(const char*& at, const char* end, std::uint64_t& digits_so_far,
                  int& count_so_far) {
    // Local copies: written through the references, the counts could alias
    // the text bytes (a char may alias anything) and would be stored and
    // reloaded for every digit.
    const char* p = at;
    std::uint64_t digits = digits_so_far;
    int count = count_so_far;
    while (end - p >= 8) {
        const std::uint64_t word = number_digit_words::LoadWord(p);
        if (!number_digit_words::AllDigits(word)) {
            break;
        }
        count += 8;
        if (count > kShortDecimalDigits) {
            return false;
        }
        digits = digits * 100'000'000 + number_digit_words::EightDigitsValue(word);
        p += 8;
    }
    for (; p != end && IsDigit(*p); ++p) {
        if (++count > kShortDecimalDigits) {
            return false;
        }
        digits = digits * 10 + static_cast<unsigned>(*p - '0');
    }
    at = p;
    digits_so_far = digits;
    count_so_far = count;
    return true;
}

// Reads a plain ASCII decimal of at most 19 digits (optional sign, optional
// point, no exponent) into value. Returns false, leaving the text to the
// general reader, when the number is longer, when an exponent marker follows
// it (an exponent may follow), or when a byte 0x80..0xFF comes before its end
// (it may fold to a digit, a sign, a point or white space).
bool ReadShortDecimal(std::string_view text, double& value) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && IsWhiteSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t digits = 0;
    int count = 0;
    if (!ReadDigitRun(p, end, digits, count)) {
        return false;
    }
    int places = 0;
    if (p != end && *p == '.') {
        ++p;
        const int whole_digits = count;
        if (!ReadDigitRun(p, end, digits, count)) {
            return false;
        }
        places = count - whole_digits;
    }
    if (count == 0) {
        return false;
    }
    if (p != end) {
        const auto next = static_cast<unsigned char>(*p);
        if (next >= 0x80 || IsExponentMarker(next)) {
            return false;
        }
    }
    const double magnitude = ShortDecimalToDouble(digits, places);
    value = negative ? -magnitude : magnitude;
    return true;
}

// ---------------------------------------------------------------------------
// Writing

// The floor of the first 18 digits of the exact value of a positive double,
// and E with value = 0.d1 d2 ... * 10^E. False outside about 1e-10 to 1e18,
// where the scaled value no longer fits the 128-bit arithmetic.
bool LeadingDigits18(std::uint64_t bits, std::uint64_t& digits18, int& decimal_exponent) {
    const int biased_exponent = static_cast<int>(bits >> 52) & 0x7FF;
    if (biased_exponent == 0 || biased_exponent == 0x7FF) {
        return false;  // zero, subnormal, infinity or NaN
    }
    const std::uint64_t significand = (bits & 0x000FFFFFFFFFFFFF) | (std::uint64_t{1} << 52);
    const int binary_exponent = biased_exponent - 1075;  // value = significand * 2^binary_exponent
    const int log2 = biased_exponent - 1023;             // value in [2^log2, 2^(log2 + 1))
    // floor(log2 * log10(2)), with 78913 / 2^18 just below log10(2); exact for
    // every exponent of a double. floor(log10(value)) is this or one more.
    const int log10 = (log2 * 78913) >> 18;
    const int scale = 17 - log10;  // value * 10^scale lies in [10^17, 10^19)
    if (scale < 0 || scale >= static_cast<int>(kPowersOfFive.size())) {
        return false;
    }
    // value * 10^scale = significand * 5^scale * 2^(binary_exponent + scale):
    // below 2^53 * 2^63 before the shift, below 10^19 after it.
    const UInt128 product = uint128::MultiplyWide(significand, kPowersOfFive[scale]);
    const int shift = binary_exponent + scale;
    std::uint64_t digits = 0;
    if (shift >= 0) {
        // The product times 2^shift is below 10^19, so the product has no
        // high half.
        digits = product.low << shift;
    } else {
        // The floor: digits beyond the 18th do not matter. The product is
        // below 2^117 and the result at least 10^17 > 2^56, so 0 < -shift
        // < 61 and both halves take part.
        const int drop = -shift;
        digits = (product.low >> drop) | (product.high << (64 - drop));
    }
    decimal_exponent = 18 - scale;
    if (digits >= kPowersOfTen[18]) {
        digits /= 10;  // the floor of a floor is the floor of the exact value
        ++decimal_exponent;
    }
    digits18 = digits;
    return true;
}

// Rounds the 18 digits to the 17-digit string (up when the 18th digit is 5 or
// more), then to 13 digits by the 14th digit of that string alone.
std::uint64_t RoundToThirteenDigits(std::uint64_t digits18, int& decimal_exponent) {
    std::uint64_t digits17 = digits18 / 10 + (digits18 % 10 >= 5 ? 1 : 0);
    if (digits17 == kPowersOfTen[17]) {
        digits17 = kPowersOfTen[16];  // 99..9 carried into an 18th place
        ++decimal_exponent;
    }
    // The 14th digit from the first 14 digits, so that both come from one
    // division by a large constant and one by 10.
    const std::uint64_t digits14 = digits17 / 1'000;
    const std::uint64_t cut = digits14 / 10;
    std::uint64_t digits13 = cut + (digits14 - cut * 10 >= 5 ? 1 : 0);
    if (digits13 == kPowersOfTen[13]) {
        digits13 = kPowersOfTen[12];
        ++decimal_exponent;
    }
    return digits13;
}

// Writes the text of value into out (room for number_layout::kLayoutRoom
// bytes) and returns its length, or 0 when the value is left to the general
// writer.
std::size_t WriteNumberTextFast(double value, char* out) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    if ((bits << 1) == 0) {
        out[0] = '0';  // zero of either sign
        return 1;
    }
    std::uint64_t digits18 = 0;
    int decimal_exponent = 0;
    if (!LeadingDigits18(bits, digits18, decimal_exponent)) {
        return 0;
    }
    const std::uint64_t digits13 = RoundToThirteenDigits(digits18, decimal_exponent);
    return number_layout::LayOutThirteenDigits(number_layout::ThirteenDigitsOf(digits13),
                                               decimal_exponent, negative, out);
}

}  // namespace

double TextToNumber(std::string_view text) {
    double value = 0.0;
    if (ReadShortDecimal(text, value)) {
        return value;
    }
    return detail::TextToNumberGeneral(text);
}

std::string NumberToText(double value) {
    char buffer[number_layout::kLayoutRoom];
    const std::size_t size = WriteNumberTextFast(value, buffer);
    if (size == 0) {
        return detail::NumberToTextGeneral(value);
    }
    return std::string(buffer, size);
}

// The text is written straight behind what out holds: out grows by the
// room the layout's fixed-size copies need and is cut back to the text.
// Growing within the capacity costs less than copying from a buffer.
void AppendNumberText(std::string& out, double value) {
    const std::size_t old_size = out.size();
    out.resize(old_size + number_layout::kLayoutRoom);
    const std::size_t size = WriteNumberTextFast(value, out.data() + old_size);
    out.resize(old_size + size);
    if (size == 0) {
        out += detail::NumberToTextGeneral(value);
    }
}

}  // namespace velmora
