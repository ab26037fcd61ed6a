// The general number text conversions, which handle every input: folded GBK
// text, any number of digits, any exponent, subnormals, infinities and NaNs.
// They are written for clarity; number_text.cpp takes faster exact routes for
// the common cases and falls back to these.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "integer/powers.h"
#include "integer/uint128.h"
#include "text/number_characters.h"
#include "text/number_extent.h"
#include "text/number_layout.h"
#include "text/number_rounding.h"
#include "text/number_text.h"

namespace velmora::detail {
namespace {

using number_characters::IsDigit;
using number_characters::IsExponentMarker;
using number_characters::IsWhiteSpace;
using number_rounding::RoundToDouble;
using uint128::UInt128;

// ---------------------------------------------------------------------------
// Reading

// What the folded text offers at a position besides an ASCII byte.
constexpr int kEndOfText = -1;
constexpr int kOtherCharacter = 0x100;  // a character that stays non-ASCII

// The ASCII byte a two-byte GBK character folds to, or kOtherCharacter.
int FoldPair(unsigned char lead, unsigned char trail) {
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
        return trail - 0x80;  // full-width forms: same shape, 0x21..0x7E
    }
    if (lead == 0xA1) {
        switch (trail) {
            case 0xA1:
                return ' ';  // ideographic space
            case 0xAB:
                return '~';  // full-width tilde
            case 0xEE:
            case 0xEF:
                return '*';  // white and black star
            default:
                break;
        }
    }
    return kOtherCharacter;
}

// Walks the text as if it had first been folded: yields one character at a
// time, without building the folded copy. A byte 0x80..0xFF begins a
// two-byte character whenever a byte other than NUL follows it (no lead-byte
// table); an incomplete last character is dropped.
class FoldedReader {
  public:
    explicit FoldedReader(std::string_view text) : text_(text) {}

    int Next() {
        if (pos_ >= text_.size()) {
            return kEndOfText;
        }
        const auto lead = static_cast<unsigned char>(text_[pos_]);
        if (lead < 0x80) {
            ++pos_;
            return lead;
        }
        if (pos_ + 1 == text_.size()) {
            pos_ = text_.size();
            return kEndOfText;
        }
        // Strictly a NUL after the high byte would make it a character of
        // its own; either way the result is not ASCII and ends any number.
        const auto trail = static_cast<unsigned char>(text_[pos_ + 1]);
        pos_ += 2;
        return FoldPair(lead, trail);
    }

    int Peek() const { return FoldedReader(*this).Next(); }

    // Bytes of the text read so far.
    std::size_t Position() const { return pos_; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// At most this many significant digits take part in the value.
constexpr int kSignificantDigits = 24;
// The exponent's digits are read until the value exceeds this; it is then
// taken as kExponentLimit + 1.
constexpr std::int64_t kExponentLimit = 5200;

// The number a text begins with: the value is digits * 10^power, where digits
// holds at most 24 significant decimal digits (below 10^24 < 2^80).
struct DecimalNumber {
    bool negative = false;
    UInt128 digits;
    int digit_count = 0;
    std::int64_t power = 0;
};

// Reads the digits of a mantissa into number; returns whether there was one.
bool ReadMantissa(FoldedReader& reader, DecimalNumber& number) {
    bool any_digit = false;
    bool after_point = false;
    for (;;) {
        const int c = reader.Peek();
        if (c == '.' && !after_point) {
            after_point = true;
        } else if (IsDigit(c)) {
            any_digit = true;
            if (number.digit_count == 0 && c == '0') {
                // A leading zero only fixes the place of the first digit.
                number.power -= after_point ? 1 : 0;
            } else if (number.digit_count < kSignificantDigits) {
                number.digits =
                    uint128::MultiplyAdd(number.digits, 10, static_cast<unsigned>(c - '0'));
                ++number.digit_count;
                number.power -= after_point ? 1 : 0;
            } else {
                // A dropped digit still counts as a place before the point.
                number.power += after_point ? 0 : 1;
            }
        } else {
            return any_digit;
        }
        reader.Next();
    }
}

// Reads an exponent (marker, optional sign, digits) if one follows; a marker
// without digits is left unread, as it does not belong to the number.
std::int64_t ReadExponent(FoldedReader& reader) {
    FoldedReader ahead = reader;
    if (!IsExponentMarker(ahead.Next())) {
        return 0;
    }
    bool negative = false;
    int c = ahead.Next();
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = ahead.Next();
    }
    if (!IsDigit(c)) {
        return 0;
    }
    std::int64_t exponent = 0;
    for (;;) {
        if (exponent <= kExponentLimit) {
            exponent = std::min(exponent * 10 + (c - '0'), kExponentLimit + 1);
        }
        // Peeked, not read: the number ends behind its last digit.
        if (!IsDigit(ahead.Peek())) {
            break;
        }
        c = ahead.Next();
    }
    reader = ahead;
    return negative ? -exponent : exponent;
}

// Parses the longest numeric prefix after white space; false if there is none.
// With end, also tells where that prefix ends.
bool ParseNumber(std::string_view text, DecimalNumber& number, std::size_t* end = nullptr) {
    FoldedReader reader(text);
    while (IsWhiteSpace(reader.Peek())) {
        reader.Next();
    }
    const int sign = reader.Peek();
    if (sign == '+' || sign == '-') {
        number.negative = sign == '-';
        reader.Next();
    }
    if (!ReadMantissa(reader, number)) {
        return false;
    }
    number.power += ReadExponent(reader);
    if (end != nullptr) {
        *end = reader.Position();
    }
    return true;
}

// A fixed-size unsigned integer, large enough for every value the reader
// and the exact writer form. The reader's largest, a dividend shifted to 63
// bits above 10^347, stays below 2^1216, within 19 of the 21 limbs;
// the writer's, a significand times 10^341 or shifted left by 971 bits,
// below 2^1190. Loops run over the limbs in use only.
class BigInteger {
  public:
    static constexpr int kLimbs = 21;

    explicit BigInteger(UInt128 value) {
        limbs_[0] = value.low;
        limbs_[1] = value.high;
    }

    void Multiply(std::uint64_t factor) {
        std::uint64_t carry = 0;
        for (int i = 0; i < used_; ++i) {
            // Below 2^128: (2^64 - 1)^2 + 2^64 - 1 < 2^128.
            const UInt128 product = uint128::Add(uint128::MultiplyWide(limbs_[i], factor), carry);
            limbs_[i] = product.low;
            carry = product.high;
        }
        if (carry != 0) {
            limbs_[used_++] = carry;
        }
    }

    void MultiplyByPowerOfTen(std::int64_t power) {
        ByPowerOfTen([this](std::uint64_t factor) { Multiply(factor); }, power);
    }

    // Divides by 10^power, rounding down (each step's floor keeps the floor
    // of the exact quotient); true when the exact quotient has a fraction.
    bool DivideByPowerOfTen(std::int64_t power) {
        bool inexact = false;
        ByPowerOfTen([this, &inexact](std::uint64_t divisor) { inexact |= DivideBy(divisor); },
                     power);
        return inexact;
    }

    void ShiftLeft(int bits) {
        const int limbs = bits / 64;
        const int rest = bits % 64;
        used_ = std::min(used_ + limbs + 1, kLimbs);
        for (int i = used_ - 1; i >= 0; --i) {
            std::uint64_t value = i >= limbs ? limbs_[i - limbs] << rest : 0;
            if (rest != 0 && i > limbs) {
                value |= limbs_[i - limbs - 1] >> (64 - rest);
            }
            limbs_[i] = value;
        }
    }

    // Divides by divisor, rounding down; true when a remainder is left.
    bool DivideBy(std::uint64_t divisor) {
        std::uint64_t remainder = 0;
        for (int i = used_ - 1; i >= 0; --i) {
            // The running remainder stays below the divisor.
            limbs_[i] = uint128::DivideNarrow({remainder, limbs_[i]}, divisor, remainder);
        }
        return remainder != 0;
    }

    int BitWidth() const {
        for (int i = used_ - 1; i >= 0; --i) {
            if (limbs_[i] != 0) {
                return 64 * i + std::bit_width(limbs_[i]);
            }
        }
        return 0;
    }

    // The 64 bits from bit `from` upwards.
    std::uint64_t Bits64(int from) const {
        const int limb = from / 64;
        const int rest = from % 64;
        std::uint64_t value = limbs_[limb] >> rest;
        if (rest != 0 && limb + 1 < kLimbs) {
            value |= limbs_[limb + 1] << (64 - rest);
        }
        return value;
    }

    bool AnyBitBelow(int index) const {
        const int limb = index / 64;
        for (int i = 0; i < limb; ++i) {
            if (limbs_[i] != 0) {
                return true;
            }
        }
        const std::uint64_t partial_mask = (std::uint64_t{1} << (index % 64)) - 1;
        return limb < kLimbs && (limbs_[limb] & partial_mask) != 0;
    }

  private:
    // One step by a word (multiply or divide) for each factor of 10^power:
    // 10^19, the largest power of ten in a word, as often as it goes, then
    // the rest at once (a floor of a floor is the floor of the whole
    // quotient).
    template <class Step>
    static void ByPowerOfTen(Step step, std::int64_t power) {
        for (; power >= 19; power -= 19) {
            step(powers::kPowersOfTen[19]);
        }
        if (power > 0) {
            step(powers::kPowersOfTen[power]);
        }
    }

    std::array<std::uint64_t, kLimbs> limbs_{};
    int used_ = 2;  // limbs from here on are zero
};

// digits * 10^power for power >= 0: the exact product, cut to its top 64 bits.
double ScaleUp(UInt128 digits, std::int64_t power) {
    BigInteger product(digits);
    product.MultiplyByPowerOfTen(power);
    const int low_bits = std::max(product.BitWidth() - 64, 0);
    return RoundToDouble(product.Bits64(low_bits), low_bits, product.AnyBitBelow(low_bits));
}

// digits / 10^places: a 63- or 64-bit quotient of integers, scaled by a power
// of two, and whether it left a remainder.
double ScaleDown(UInt128 digits, std::int64_t places) {
    BigInteger divisor(UInt128{0, 1});
    divisor.MultiplyByPowerOfTen(places);
    BigInteger quotient(digits);
    // Scaled by 2^shift, digits have 63 bits more than the divisor: the
    // quotient is then in [2^62, 2^64), enough bits for a correctly rounded
    // double. A negative shift drops bits after the division instead (the
    // floor of a floor is the floor of the exact quotient).
    const int shift = 63 + divisor.BitWidth() - quotient.BitWidth();
    if (shift >= 0) {
        quotient.ShiftLeft(shift);
        const bool inexact = quotient.DivideByPowerOfTen(places);
        return RoundToDouble(quotient.Bits64(0), -shift, inexact);
    }
    const bool inexact = quotient.DivideByPowerOfTen(places);
    return RoundToDouble(quotient.Bits64(-shift), -shift, inexact || quotient.AnyBitBelow(-shift));
}

// The nearest double to digits * 10^power (digits > 0, below 10^24).
double DecimalToDouble(UInt128 digits, int digit_count, std::int64_t power) {
    // The value lies in [10^(magnitude - 1), 10^magnitude).
    const std::int64_t magnitude = digit_count + power;
    if (magnitude > 309) {
        return std::bit_cast<double>(number_rounding::kInfinityBits);  // at least 1e309
    }
    if (magnitude < -323) {
        return 0.0;  // below 1e-324, under half the smallest subnormal (4.9e-324)
    }
    // From here on 10^|power| is at most 10^347.
    return power >= 0 ? ScaleUp(digits, power) : ScaleDown(digits, -power);
}

// ---------------------------------------------------------------------------
// Writing

// The NaN that invalid operations produce (sign set, quiet bit only); it alone
// is written as an indefinite value.
constexpr std::uint64_t kIndefiniteNaNBits = 0xFFF8000000000000;

// The 13 "digits" an infinity or NaN is written from, or nullptr for a finite
// value: the fixed strings "1#INF", "1#IND" and "1#QNAN" padded with zeros.
// Laid out like digits with one place before the point, they read 1.#INF,
// 1.#IND and 1.#QNAN once the padding is cropped.
const char* NonFiniteDigits(std::uint64_t bits) {
    constexpr std::uint64_t kExponentMask = 0x7FF0000000000000;
    constexpr std::uint64_t kFractionMask = 0x000FFFFFFFFFFFFF;
    if ((bits & kExponentMask) != kExponentMask) {
        return nullptr;
    }
    if ((bits & kFractionMask) == 0) {
        return "1#INF00000000";
    }
    return bits == kIndefiniteNaNBits ? "1#IND00000000" : "1#QNAN0000000";
}

// The text of 13 digits with E (value = 0.d1 ... d13 * 10^E).
std::string LaidOut(const char* digits, int decimal_exponent, bool negative) {
    number_layout::ThirteenDigits padded;
    std::copy_n(digits, 13, padded.bytes);
    char text[number_layout::kLayoutRoom];
    const std::size_t size =
        number_layout::LayOutThirteenDigits(padded, decimal_exponent, negative, text);
    return std::string(text, size);
}

// floor(m * 2^e * 10^s) for a result below 2^64, exactly: m * 10^s shifted
// by e bits, or, for s < 0 (values of 10^18 and more, whole numbers), the
// whole number m * 2^e divided by 10^-s.
std::uint64_t ScaledFloor(std::uint64_t m, int e, int s) {
    BigInteger n(UInt128{0, m});
    if (s >= 0) {
        n.MultiplyByPowerOfTen(s);
        // A result below 2^64 and a left shift leave the product below 2^64.
        return e >= 0 ? n.Bits64(0) << e : n.Bits64(-e);
    }
    n.ShiftLeft(e);
    n.DivideByPowerOfTen(-s);
    return n.Bits64(0);
}

// The first 18 digits of the exact decimal value of a positive finite double
// (its bits), and E with value = 0.d1 d2 ... * 10^E. Worked out on the bits alone (the
// double is m * 2^e, scaled by the power of ten that leaves 18 or 19 whole
// digits), so a unit that treats subnormals as zero still writes theirs.
std::string ExactLeadingDigits(std::uint64_t bits, int& decimal_exponent) {
    const int biased_exponent = static_cast<int>(bits >> 52);
    std::uint64_t m = bits & 0x000FFFFFFFFFFFFF;
    if (biased_exponent != 0) {
        m |= std::uint64_t{1} << 52;
    }
    const int e = (biased_exponent == 0 ? 1 : biased_exponent) - 1075;
    // value in [2^log2, 2^(log2 + 1)); 78913 / 2^18 is log10(2) to within
    // 5e-6, so over the doubles' exponents the estimate of floor(log10)
    // is off by at most one either way.
    const int log2 = e + std::bit_width(m) - 1;
    const int estimate = (log2 * 78913) >> 18;
    int scale = 17 - estimate;
    std::uint64_t digits = ScaledFloor(m, e, scale);
    constexpr std::uint64_t kTenTo17 = powers::kPowersOfTen[17];
    if (digits < kTenTo17) {  // the estimate was one too high
        ++scale;
        digits = ScaledFloor(m, e, scale);
    }
    decimal_exponent = 18 - scale;
    if (digits >= 10 * kTenTo17) {
        digits /= 10;  // the floor of a floor is the floor of the exact value
        ++decimal_exponent;
    }
    return std::to_string(digits);
}

// Adds one unit in the last place of a digit string; true when the carry runs
// through every digit (they then read 1000...).
bool IncrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    digits.front() = '1';
    return true;
}

}  // namespace

double TextToNumberGeneral(std::string_view text) {
    DecimalNumber number;
    if (!ParseNumber(text, number)) {
        return 0.0;  // no number: positive zero, whatever sign came first
    }
    const double magnitude = number.digit_count == 0
                                 ? 0.0
                                 : DecimalToDouble(number.digits, number.digit_count, number.power);
    // Negation only flips the sign bit, so -0 and -infinity come out right.
    return number.negative ? -magnitude : magnitude;
}

std::size_t NumberPrefixEnd(std::string_view text) {
    DecimalNumber number;
    std::size_t end = 0;
    return ParseNumber(text, number, &end) ? end : 0;
}

std::string NumberToTextGeneral(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    if (const char* non_finite = NonFiniteDigits(bits)) {
        return LaidOut(non_finite, 1, negative);
    }
    if ((bits << 1) == 0) {
        return "0";
    }
    int decimal_exponent = 0;
    std::string digits = ExactLeadingDigits(bits & ~(std::uint64_t{1} << 63), decimal_exponent);

    // The 17-digit string: rounded up when the 18th digit is 5 or more.
    const bool round17 = digits[17] >= '5';
    digits.resize(17);
    if (round17 && IncrementDigits(digits)) {
        ++decimal_exponent;
    }
    // The 13 digits: rounded by the 14th digit of that string alone, never by
    // the exact value again.
    const bool round13 = digits[13] >= '5';
    digits.resize(13);
    if (round13 && IncrementDigits(digits)) {
        ++decimal_exponent;
    }
    return LaidOut(digits.data(), decimal_exponent, negative);
}

}  // namespace velmora::detail
