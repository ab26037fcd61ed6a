// A slow exact reference for the unit conversions, written from their
// definitions with nothing in common with the engine but the number text
// reading (TextToNumber, which decides what a decimal reads back as) and the
// window's writer for what stays the window's (packed to radians, infinities
// and NaNs): plain fractions of big integers, a long division one bit at a
// time, a search for the shortest decimal that tries every digit count and
// reads each candidate back, and a layout of its own.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/angle_units.h"
#include "core/survey_math.h"
#include "text/number_text.h"

namespace velmora::reference {

// A nonnegative integer in 32-bit limbs, lowest first, no zero limb on top.
class Natural {
  public:
    Natural() = default;
    explicit Natural(std::uint64_t value) {
        for (; value != 0; value >>= 32) {
            limbs_.push_back(static_cast<std::uint32_t>(value));
        }
    }

    static Natural PowerOf(std::uint32_t base, int exponent) {
        Natural result(1);
        for (int i = 0; i < exponent; ++i) {
            std::uint64_t carry = 0;
            for (std::uint32_t& limb : result.limbs_) {
                carry += std::uint64_t{limb} * base;
                limb = static_cast<std::uint32_t>(carry);
                carry >>= 32;
            }
            if (carry != 0) {
                result.limbs_.push_back(static_cast<std::uint32_t>(carry));
            }
        }
        return result;
    }

    bool IsZero() const { return limbs_.empty(); }
    bool IsOdd() const { return !limbs_.empty() && (limbs_[0] & 1) != 0; }

    int BitWidth() const {
        return limbs_.empty()
                   ? 0
                   : 32 * static_cast<int>(limbs_.size() - 1) + std::bit_width(limbs_.back());
    }

    friend int Compare(const Natural& a, const Natural& b) {
        if (a.limbs_.size() != b.limbs_.size()) {
            return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        }
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) {
                return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
            }
        }
        return 0;
    }
    friend bool operator<(const Natural& a, const Natural& b) { return Compare(a, b) < 0; }

    friend Natural operator+(const Natural& a, const Natural& b) {
        Natural sum;
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < std::max(a.limbs_.size(), b.limbs_.size()) || carry; ++i) {
            carry += i < a.limbs_.size() ? a.limbs_[i] : 0;
            carry += i < b.limbs_.size() ? b.limbs_[i] : 0;
            sum.limbs_.push_back(static_cast<std::uint32_t>(carry));
            carry >>= 32;
        }
        sum.Trim();
        return sum;
    }

    friend Natural operator*(const Natural& a, const Natural& b) {
        Natural product;
        product.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
        for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
                carry += std::uint64_t{a.limbs_[i]} * b.limbs_[j] + product.limbs_[i + j];
                product.limbs_[i + j] = static_cast<std::uint32_t>(carry);
                carry >>= 32;
            }
            product.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
        }
        product.Trim();
        return product;
    }

    Natural Shifted(int bits) const {
        Natural shifted;
        shifted.limbs_.assign(static_cast<std::size_t>(bits / 32), 0);
        std::uint32_t carry = 0;
        const int rest = bits % 32;
        for (const std::uint32_t limb : limbs_) {
            shifted.limbs_.push_back((limb << rest) | carry);
            carry = rest == 0 ? 0 : limb >> (32 - rest);
        }
        shifted.limbs_.push_back(carry);
        shifted.Trim();
        return shifted;
    }

    // Schoolbook binary long division, one quotient bit per step: the
    // divisor moved up to the dividend's top bit, subtracted wherever it
    // fits, and moved down again.
    friend std::pair<Natural, Natural> Divide(const Natural& a, const Natural& b) {
        Natural remainder = a;
        Natural quotient;
        const int steps = a.BitWidth() - b.BitWidth();
        if (steps < 0) {
            return {quotient, remainder};
        }
        Natural divisor = b.Shifted(steps);
        quotient.limbs_.assign(static_cast<std::size_t>(steps / 32 + 1), 0);
        for (int bit = steps; bit >= 0; --bit) {
            if (!(remainder < divisor)) {
                remainder.SubtractInPlace(divisor);
                quotient.limbs_[static_cast<std::size_t>(bit / 32)] |= std::uint32_t{1}
                                                                       << (bit % 32);
            }
            divisor.HalveInPlace();
        }
        quotient.Trim();
        return {quotient, remainder};
    }

    std::string Decimal() const {
        if (IsZero()) {
            return "0";
        }
        // Nine digits at a time, by short division.
        std::string digits;
        Natural rest = *this;
        while (!rest.IsZero()) {
            std::uint64_t remainder = 0;
            for (std::size_t i = rest.limbs_.size(); i-- > 0;) {
                const std::uint64_t current = (remainder << 32) | rest.limbs_[i];
                rest.limbs_[i] = static_cast<std::uint32_t>(current / 1'000'000'000);
                remainder = current % 1'000'000'000;
            }
            rest.Trim();
            for (int i = 0; i < 9; ++i, remainder /= 10) {
                digits += static_cast<char>('0' + remainder % 10);
            }
        }
        while (digits.size() > 1 && digits.back() == '0') {
            digits.pop_back();
        }
        std::reverse(digits.begin(), digits.end());
        return digits;
    }

  private:
    // this / 2, in place.
    void HalveInPlace() {
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint32_t next = i + 1 < limbs_.size() ? limbs_[i + 1] << 31 : 0;
            limbs_[i] = (limbs_[i] >> 1) | next;
        }
        Trim();
    }

    // this - b for this >= b, in place.
    void SubtractInPlace(const Natural& b) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::int64_t limb =
                std::int64_t{limbs_[i]} - borrow - (i < b.limbs_.size() ? b.limbs_[i] : 0);
            borrow = limb < 0 ? 1 : 0;
            limbs_[i] = static_cast<std::uint32_t>(limb + (borrow << 32));
        }
        Trim();
    }

    void Trim() {
        while (!limbs_.empty() && limbs_.back() == 0) {
            limbs_.pop_back();
        }
    }

    std::vector<std::uint32_t> limbs_;
};

struct Fraction {
    Natural numerator;
    Natural denominator;
};

inline Fraction operator+(const Fraction& a, const Fraction& b) {
    return {a.numerator * b.denominator + b.numerator * a.denominator,
            a.denominator * b.denominator};
}
inline Fraction operator*(const Fraction& a, const Fraction& b) {
    return {a.numerator * b.numerator, a.denominator * b.denominator};
}
inline Fraction Reciprocal(const Fraction& a) {
    return {a.denominator, a.numerator};
}
inline int Compare(const Fraction& a, const Fraction& b) {
    return Compare(a.numerator * b.denominator, b.numerator * a.denominator);
}
inline Fraction Whole(std::uint64_t value) {
    return {Natural(value), Natural(1)};
}
inline Fraction PowerOfTen(int exponent) {
    const Natural power = Natural::PowerOf(10, exponent < 0 ? -exponent : exponent);
    return exponent < 0 ? Fraction{Natural(1), power} : Fraction{power, Natural(1)};
}

// The exact value of a finite double's magnitude.
inline Fraction ExactMagnitude(double value) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value) & ~(std::uint64_t{1} << 63);
    const int biased = static_cast<int>(bits >> 52);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased != 0) {
        significand |= std::uint64_t{1} << 52;
    }
    const int exponent = std::max(biased, 1) - 1075;
    const Natural n(significand);
    return exponent >= 0 ? Fraction{n.Shifted(exponent), Natural(1)}
                         : Fraction{n, Natural(1).Shifted(-exponent)};
}

// x rounded to a whole number, ties to even.
inline Natural RoundedHalfEven(const Fraction& x) {
    auto [quotient, remainder] = Divide(x.numerator, x.denominator);
    const int side = Compare(remainder + remainder, x.denominator);
    if (side > 0 || (side == 0 && quotient.IsOdd())) {
        quotient = quotient + Natural(1);
    }
    return quotient;
}

// The decimal exponent e with 10^(e-1) <= x < 10^e, for x > 0.
inline int DecimalExponent(const Fraction& x) {
    int e = static_cast<int>((x.numerator.BitWidth() - x.denominator.BitWidth()) * 0.30103);
    while (Compare(x, PowerOfTen(e)) >= 0) {
        ++e;
    }
    while (Compare(x, PowerOfTen(e - 1)) < 0) {
        --e;
    }
    return e;
}

// A decimal as a digit string and the power of ten of its last digit.
struct Decimal {
    std::string digits;
    int exponent;
};

// The same decimal without trailing zeros: 10e22 is 1e23.
inline Decimal WithoutTrailingZeros(Decimal d) {
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
    return d;
}

inline std::string ScientificText(const Decimal& d) {
    return d.digits + "e" + std::to_string(d.exponent);
}

// Tries 1 to 17 significant digits: at each count, the decimals just
// below and just above the double, read back by TextToNumber. The nearer
// one that reads back wins; an exact tie goes to the even digit string.
inline Decimal ShortestDecimal(double magnitude) {
    const Fraction x = ExactMagnitude(magnitude);
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude) & ~(std::uint64_t{1} << 63);
    if (bits == 0) {
        return {"0", 0};
    }
    const int e = DecimalExponent(x);
    for (int count = 1; count <= 17; ++count) {
        const int exponent = e - count;
        const Fraction scaled = x * PowerOfTen(-exponent);
        const Natural below = Divide(scaled.numerator, scaled.denominator).first;
        const Natural above = below + Natural(1);
        const Decimal low{below.Decimal(), exponent};
        const Decimal high{above.Decimal(), exponent};
        const bool low_reads =
            std::bit_cast<std::uint64_t>(TextToNumber(ScientificText(low))) == bits;
        const bool high_reads =
            std::bit_cast<std::uint64_t>(TextToNumber(ScientificText(high))) == bits;
        if (low_reads && high_reads) {
            const Fraction twice = scaled * Whole(2);
            const int side = Compare(twice, Fraction{below + above, Natural(1)});
            if (side == 0) {
                return WithoutTrailingZeros(below.IsOdd() ? high : low);
            }
            return WithoutTrailingZeros(side < 0 ? low : high);
        }
        if (low_reads || high_reads) {
            return WithoutTrailingZeros(low_reads ? low : high);
        }
    }
    return {"0", 0};  // not reached: 17 digits always read back
}

// D + MM / 60 + SS.ss... / 3600 from the decimal's digits written out with
// a point: D before it, MM the first two after it, SS.ss... the rest with a
// point after its second digit.
inline Fraction PackedDegrees(const Decimal& d) {
    std::string whole = d.digits;
    std::string decimals;
    if (d.exponent >= 0) {
        whole += std::string(static_cast<std::size_t>(d.exponent), '0');
    } else {
        const auto places = static_cast<std::size_t>(-d.exponent);
        if (whole.size() < places) {
            whole.insert(0, places - whole.size(), '0');
        }
        decimals = whole.substr(whole.size() - places);
        whole.erase(whole.size() - places);
    }
    while (decimals.size() < 4) {
        decimals += '0';
    }
    const auto natural_of = [](const std::string& text) {
        Natural n;
        for (const char c : text) {
            n = n * Natural(10) + Natural(static_cast<std::uint64_t>(c - '0'));
        }
        return n;
    };
    const Fraction degrees{natural_of(whole), Natural(1)};
    const Fraction minutes{natural_of(decimals.substr(0, 2)), Natural(60)};
    const Natural seconds_scale =
        Natural::PowerOf(10, static_cast<int>(decimals.size()) - 4) * Natural(3600);
    const Fraction seconds{natural_of(decimals.substr(2)), seconds_scale};
    return degrees + minutes + seconds;
}

inline Fraction Pi() {
    return ExactMagnitude(SurveyMath::kPi);
}

inline Fraction Degrees(double value, AngleUnit from) {
    switch (from) {
        case AngleUnit::kDms:
            return PackedDegrees(ShortestDecimal(value));
        case AngleUnit::kRad:
            return ExactMagnitude(value) * Whole(180) * Reciprocal(Pi());
        case AngleUnit::kDeg:
            break;
    }
    return ExactMagnitude(value);
}

inline Fraction Radians(double value, AngleUnit from) {
    if (from == AngleUnit::kRad) {
        return ExactMagnitude(value);
    }
    return Degrees(value, from) * Pi() * Reciprocal(Whole(180));
}

// 13 significant digits, rounded once, laid out as the window lays out its
// numbers: positional for exponents -4 to 12, else d.dddde+XXX; zeros after
// the point cropped.
inline std::string ThirteenDigitText(const Fraction& x) {
    if (x.numerator.IsZero()) {
        return "0";
    }
    int e = DecimalExponent(x);
    std::string digits = RoundedHalfEven(x * PowerOfTen(13 - e)).Decimal();
    if (digits.size() > 13) {
        digits.pop_back();  // 10^13: one more place
        ++e;
    }
    const int first = e - 1;
    std::string text;
    if (first < -4 || first > 12) {
        text = digits.substr(0, 1) + "." + digits.substr(1);
    } else if (e >= 1) {
        text = digits.substr(0, static_cast<std::size_t>(e)) + "." +
               digits.substr(static_cast<std::size_t>(e));
    } else {
        text = "0." + std::string(static_cast<std::size_t>(-e), '0') + digits;
    }
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    if (first < -4 || first > 12) {
        const int magnitude = first < 0 ? -first : first;
        std::string exponent = std::to_string(magnitude);
        text +=
            std::string(first < 0 ? "e-" : "e+") + std::string(3 - exponent.size(), '0') + exponent;
    }
    return text;
}

// The exact packed-to-radians text of a finite value: its 13 digits with
// the value's sign, none on a zero.
inline std::string ExactPackedToRadiansText(double value) {
    std::string text = ThirteenDigitText(Radians(value, AngleUnit::kDms));
    if (std::signbit(value) && text != "0") {
        text.insert(0, 1, '-');
    }
    return text;
}

inline std::string PackedText(const Fraction& degrees, int places) {
    const Natural per_second = Natural::PowerOf(10, places);
    const Natural units =
        RoundedHalfEven(degrees * Fraction{Natural(3600) * per_second, Natural(1)});
    auto [whole_degrees, within_degree] = Divide(units, Natural(3600) * per_second);
    auto [minutes, seconds] = Divide(within_degree, Natural(60) * per_second);
    std::string minute_text = minutes.Decimal();
    std::string second_text = seconds.Decimal();
    minute_text.insert(0, 2 - minute_text.size(), '0');
    second_text.insert(0, static_cast<std::size_t>(2 + places) - second_text.size(), '0');
    return whole_degrees.Decimal() + "." + minute_text + second_text;
}

inline bool IsZeroText(const std::string& text) {
    return text.find_first_not_of("0.") == std::string::npos;
}

// What AppendConvertedAngle must append.
inline std::string ConvertedAngle(double value, AngleUnit from, AngleUnit to, int places) {
    if (from == AngleUnit::kDms && to == AngleUnit::kRad) {
        return NumberToText(SurveyMath().DmsToRad(value));
    }
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    if ((bits & 0x7FF0000000000000) == 0x7FF0000000000000) {
        return NumberToText(value);
    }
    places = std::clamp(places, 0, kMaxPackedPlaces);
    const std::string magnitude = to == AngleUnit::kDms   ? PackedText(Degrees(value, from), places)
                                  : to == AngleUnit::kRad ? ThirteenDigitText(Radians(value, from))
                                                          : ThirteenDigitText(Degrees(value, from));
    const bool negative = (bits >> 63) != 0 && !IsZeroText(magnitude);
    return (negative ? "-" : "") + magnitude;
}

}  // namespace velmora::reference
